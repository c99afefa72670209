#pragma once

#include "tools/VideoTool.h"

#include <QWidget>

#include <functional>

class ContentView;

// How the main window gets the pages and panels that other parts of the application build. Every
// ContentView asks these when it first shows a page (a new ContentView, after the onboarding screen
// came back, asks again). A factory that is empty, or returns null, leaves the plain placeholder in
// place. The widgets are parented to the window's columns by the ContentView.
//
// To plug a page in, set its factory in mainwindowpages::install() (pages/MainWindowPages.cpp), e.g.
//     factories.download = [](ContentView& view) { return new DownloadPage(view); };
// A page reaches the shared model, the tools and the page switch through the ContentView it is given
// (view.model(), view.videoTools(), view.setSection(...)).
struct PageFactories {
    using Page = std::function<QWidget*(ContentView& view)>;
    using ToolPage = std::function<QWidget*(ContentView& view, VideoTool tool)>;

    // Content column.
    Page download;   // the download page
    Page transcript; // TranscriptView
    Page converter;  // the converter page (the ContentView puts it in a scroll view)
    Page recipes;    // RecipesView
    Page settings;   // the settings page
    ToolPage tool;   // VideoToolsView of one tool

    // Detail column.
    Page qualityContent;          // the quality panel's items (inside the panel frame)
    Page qualityBar;              // its Download bar (shown only while a video is analysed)
    Page converterOptionsContent; // the output-format panel's items
    Page converterBar;            // its Convert bar (always shown)
    Page transcriptHelp;          // TranscriptHelpView
    Page settingsDetail;          // the About panel
    ToolPage toolOptions;         // VideoToolsOptionsView of one tool
};

// The factories a window uses when it is given none: empty until the program installs its pages with
// setDefaultPageFactories() (the executable installs the main window's pages through
// mainwindowpages::installAsDefault()). The pages library sits above this one, so this library never
// links its pages.
PageFactories defaultPageFactories();
void setDefaultPageFactories(PageFactories factories);
