#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vantle::test {

// A small HTTP/1.1 server on 127.0.0.1 (a free port chosen by the system) for tests that drive the real
// yt-dlp (or any other client) offline. It runs on threads of its own: one accepting thread and one
// thread per connection, so it answers while the test's main thread blocks or pumps its event loop, and
// it serves several connections at once (yt-dlp opens a few). The destructor stops it and joins every
// thread; a throttled transfer in progress is cut off, never waited for.
//
// What it serves, looked up in this order for each request path (the query string is ignored for the
// lookup but recorded):
//   1. handlers registered with addHandler (full control over the answer),
//   2. pages registered with addPage (generated text, e.g. HTML with <video>/<track>),
//   3. single files registered with addFile,
//   4. folders mounted with addFolder (longest matching prefix wins; ".." never leaves the folder).
// Anything else is 404. Files answer GET and HEAD with Content-Length, Last-Modified, Accept-Ranges:
// bytes and a Content-Type taken from the extension; a "Range: bytes=a-b" / "a-" / "-n" header gives
// 206 with Content-Range (416 when unsatisfiable). Pages and handlers answer HEAD without a body too.
//
// Behaviour rules apply to a path, or to every path under a prefix when the rule path ends with "/":
//   failFirst(path, n)         the first n requests of that path get 403 (or another status), then normal.
//   throttle(path, rate)       the body is sent at about rate bytes per second (for cancel tests).
//   requireCookie(path, n, v)  403 unless the request carries the cookie n=v.
//   cutAfter(path, bytes)      the body is cut off after that many bytes and the connection closed.
// Every request is counted per path (requestCount) and recorded (requests()).
//
// Connections are kept alive unless the client asks "Connection: close" or speaks HTTP/1.0.
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QString path;                         // decoded path without the query, e.g. "/dash/manifest.mpd"
        QByteArray query;                     // raw query string without '?', may be empty
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray header(const QByteArray& lowerCaseName) const { return headers.value(lowerCaseName); }
        QByteArray cookie(const QByteArray& name) const; // value of that cookie, empty when absent
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> extraHeaders; // e.g. {"Set-Cookie", "a=b"}, {"Location", "/x"}
    };
    // Runs on a server thread; must not throw.
    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpServer();  // binds and starts serving at once; throws std::runtime_error on failure
    ~LoopbackHttpServer(); // stops, closes every connection and joins every thread

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const;
    QString baseUrl() const;                // "http://127.0.0.1:<port>"
    QString url(const QString& path) const; // baseUrl + path ("/x" or "x"), path used as given

    // Content. All may be called at any time, from any thread.
    void addFolder(const QString& urlPrefix, const QString& folder); // "/dash/" -> files of folder
    void addFile(const QString& urlPath, const QString& filePath);
    void addPage(const QString& urlPath, const QByteArray& body,
                 const QByteArray& contentType = "text/html; charset=utf-8");
    void addHandler(const QString& urlPath, Handler handler); // called on a server thread

    // Behaviour rules.
    void failFirst(const QString& path, int count, int status = 403);
    void throttle(const QString& path, qint64 bytesPerSecond); // 0 removes the throttle
    void requireCookie(const QString& path, const QByteArray& name, const QByteArray& value);
    // The next `times` answers of that path send their headers and only the first `bytes` bytes of the
    // body, then close the connection (a dropped transfer; clients see a short read).
    void cutAfter(const QString& path, qint64 bytes, int times = 1);

    // Observations.
    int requestCount(const QString& path) const; // exact path, every method
    int totalRequestCount() const;
    QList<Request> requests() const;                 // in arrival order
    qint64 bodyBytesSent(const QString& path) const; // body bytes written for that path so far
    void resetCounters();

    // A Content-Type for a file name, from its extension ("application/octet-stream" when unknown).
    static QByteArray contentTypeFor(const QString& fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vantle::test
