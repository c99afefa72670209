#pragma once

// The thumbnail loader lives in the shared look (src/ui) so views of every folder can use it.
#include "ui/ThumbnailView.h"
