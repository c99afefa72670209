#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace vantle::test {

namespace {

using Clock = std::chrono::steady_clock;

// Upper limit for one poll, and so for how late a waiting thread notices stopping. It also sets
// how often acceptLoop collects ended connections when no client arrives.
constexpr int kPollMs = 50;
// Checked before each read, so the buffer can pass it by one 16 KiB chunk before the connection is
// dropped.
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
constexpr auto kIdleConnectionTimeout = std::chrono::seconds(60);

// Formats a time as an HTTP date in GMT. Traced for t = 0: z = 719468, era = 4, dayOfEra = 135080,
// yearOfEra = 369, dayOfYear = 306, shiftedMonth = 10, which gives day 1, month 1, year 369 + 1600
// + 1 = 1970.
QByteArray httpDate(time_t t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Worked out here rather than with gmtime_r: glibc's time functions share the time-zone state under a lock
    // ThreadSanitizer cannot see, so a server thread formatting a date while the main thread reads a local
    // time would be reported as a race.
    const long long seconds = static_cast<long long>(t);
    long long daysSinceEpoch = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // C++ division rounds toward zero, so times before 1970 need moving to the previous day: t =
    // -1 gives day 0 and second -1, corrected to day -1 and second 86399, which is 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --daysSinceEpoch;
    }
    // Days to a civil date (proleptic Gregorian), counting eras of 400 years from 0000-03-01.
    const long long z = daysSinceEpoch + 719468;
    // An era has 146097 days. The subtraction for negative z makes the division round down: z = -1
    // gives era -1, not 0, and dayOfEra stays in 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far in the era, so that dividing by 365 gives a year from
    // 0 to 399.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March = 0, which puts the leap day at the end of the year. The factor 153
    // / 5 follows the 31, 30, 31, 30, 31 pattern of month lengths; day 306 gives month 10,
    // January.
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February belong to the year that began the March before, so they need one more.
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // The remainder can be as low as -6; adding 11 (Thursday's index 4 plus a full week) keeps the
    // index in 0 to 6.
    const int weekday = int(((daysSinceEpoch % 7) + 11) % 7); // 1970-01-01 was a Thursday
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04lld %02d:%02d:%02d GMT", days[weekday], day, months[month - 1],
                  year, int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return QByteArray(buffer);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 410:
        return "Gone";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Any other code still gets a phrase, so a test can answer with an unusual status and the
        // status line keeps its three parts.
        return "Status";
    }
}

// A path rule matches the path itself, or every path below it when it ends with '/'.
template <typename T> T* findRule(QMap<QString, T>& rules, const QString& path)
{
    // An exact rule wins even when its countdown is used up, so it hides a folder rule that would
    // still apply. The returned pointer leads into the map: use it only while the mutex is held
    // and the map is unchanged.
    auto exact = rules.find(path);
    if (exact != rules.end())
        return &exact.value();
    T* best = nullptr;
    qsizetype bestLength = -1;
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        const QString& key = it.key();
        // The longest matching prefix wins: for "/a/b/c", a rule on "/a/b/" goes before one on
        // "/a/".
        if (key.endsWith(u'/') && path.startsWith(key) && key.size() > bestLength) {
            best = &it.value();
            bestLength = key.size();
        }
    }
    return best;
}

// Request paths begin with '/', so rules and lookups must too. A trailing '/' is kept, because
// findRule reads it as "everything below".
QString normalisedPath(const QString& path)
{
    return path.startsWith(u'/') ? path : QStringLiteral("/") + path;
}

// When parseRange returns one, 0 <= start <= end < file size holds, so sendFile can use it without
// further checks.
struct ByteRange {
    qint64 start = 0;
    qint64 end = 0; // inclusive
};

// Parses a single "bytes=" range. Absent when there is no usable range header (then the whole file is
// served); std::nullopt with unsatisfiable=true when the range lies outside the file.
std::optional<ByteRange> parseRange(const QByteArray& header, qint64 size, bool& unsatisfiable)
{
    unsatisfiable = false;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes="))
        return std::nullopt;
    const QByteArray range = value.mid(6).trimmed();
    if (range.contains(','))
        return std::nullopt; // several ranges: answer with the whole file, which HTTP allows
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray first = range.left(dash).trimmed();
    const QByteArray last = range.mid(dash + 1).trimmed();
    bool ok = true;
    // Suffix form, the last n bytes: "bytes=-500" on a 2000-byte file gives 1500 to 1999. A suffix
    // longer than the file gives the whole file.
    if (first.isEmpty()) {
        const qint64 suffix = last.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (suffix <= 0 || size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        return ByteRange{std::max<qint64>(0, size - suffix), size - 1};
    }
    const qint64 start = first.toLongLong(&ok);
    if (!ok || start < 0)
        return std::nullopt;
    // An open range such as "bytes=1500-" runs to the last byte.
    qint64 end = size - 1;
    if (!last.isEmpty()) {
        bool endOk = true;
        end = last.toLongLong(&endOk);
        // Compared before the end is clamped. For "bytes=5000-6000" on 2000 bytes, clamping first
        // would give end 1999 < start, and the range would be ignored instead of reported as
        // unsatisfiable.
        if (!endOk || end < start)
            return std::nullopt;
        end = std::min(end, size - 1);
    }
    // Also covers an empty file, where no start position exists.
    if (start >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    return ByteRange{start, end};
}

} // namespace

// Searches the joined cookie header; the first cookie of that name wins. Only the first '='
// separates, so a value may contain more of them. Gives an empty array when the cookie is absent.
QByteArray LoopbackHttpServer::Request::cookie(const QByteArray& name) const
{
    const QByteArray header = headers.value("cookie");
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq > 0 && item.left(eq).trimmed() == name)
            return item.mid(eq + 1).trimmed();
    }
    return {};
}

// Everything the threads share. It lives behind a pointer, so the accept and connection threads
// can hold its address; the destructor joins them all before it goes away.
struct LoopbackHttpServer::Impl {
    struct Page {
        QByteArray body;
        QByteArray contentType;
    };
    // Answers with status while remaining is above 0. A rule on a folder has one countdown for all
    // paths below it.
    struct FailRule {
        int remaining = 0;
        int status = 403;
    };
    struct CookieRule {
        QByteArray name;
        QByteArray value;
    };
    // Unlike FailRule, the request gets a normal head with the full Content-Length, and only the
    // body stops early.
    struct CutRule {
        qint64 bytes = 0;
        int remaining = 0;
    };
    // The fd is closed by reapFinishedConnections, not by the serving thread.
    struct Connection {
        int fd = -1;
        std::thread thread;
        // Shared with the thread, which sets it as its last step. It needs no reference to this
        // list entry, and a join after seeing it set hardly waits.
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };

    // The port and the listening socket are set before acceptThread starts and do not change while
    // it runs, so they need no lock.
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex; // guards everything below up to the connections
    QMap<QString, Handler> handlers;
    QMap<QString, Page> pages;
    QMap<QString, QString> files;
    QMap<QString, QString> folders; // prefix ending with '/' -> folder
    QMap<QString, FailRule> failRules;
    QMap<QString, qint64> throttles;
    QMap<QString, CookieRule> cookieRules;
    QMap<QString, CutRule> cutRules;
    QMap<QString, int> counts;
    QMap<QString, qint64> bytesSent;
    // Grows with each request, refused ones included, until resetCounters.
    QList<Request> log;
    int total = 0;

    // Separate from mutex, and no code here holds both, so there is no lock order to keep.
    std::mutex connectionsMutex;
    std::list<Connection> connections;

    void acceptLoop();
    void reapFinishedConnections(bool all);
    void serveConnection(int fd);
    // Returns false when the connection must be closed.
    bool handleRequest(int fd, const Request& request, bool keepAlive);

    // How a body goes out: at most rate bytes per second (0: no limit); cut off after cutAfter bytes
    // (negative: never).
    struct Pace {
        qint64 rate = 0;
        qint64 cutAfter = -1;
        // Set again just before the body goes out, so the time spent in a handler or on the head
        // does not count against the rate.
        Clock::time_point started = Clock::now();
        qint64 sent = 0;
    };
    bool sendAll(int fd, const char* data, qint64 length, const QString& countPath, Pace* pace);
    bool sendResponse(int fd, const Request& request, int status, const QByteArray& contentType, const QByteArray& body,
                      const QList<std::pair<QByteArray, QByteArray>>& extra, bool keepAlive, Pace pace);
    bool sendFile(int fd, const Request& request, const QString& filePath, bool keepAlive, Pace pace);
    // Takes the mutex, which is not recursive: sendAll with a countPath must not be called while
    // it is held.
    void addSent(const QString& path, qint64 bytes)
    {
        std::lock_guard lock(mutex);
        bytesSent[path] += bytes;
    }
    QString resolveFile(const QString& path) const; // under mutex
};

// Ready for connections on return: the socket already listens, so a client can connect before the
// accept thread first runs. Throws std::runtime_error when the socket cannot be set up.
LoopbackHttpServer::LoopbackHttpServer() : d(std::make_unique<Impl>())
{
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->listenFd < 0)
        throw std::runtime_error(std::string("LoopbackHttpServer: socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers running side by side do not collide;
    // getsockname reads the choice back below.
    address.sin_port = 0;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(d->listenFd, 64) != 0) {
        // Copied before close, which may change errno. The close is done here because a throwing
        // constructor does not run the destructor.
        const std::string error = std::strerror(errno);
        ::close(d->listenFd);
        throw std::runtime_error("LoopbackHttpServer: bind/listen: " + error);
    }
    socklen_t length = sizeof address;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    d->port = ntohs(address.sin_port);
    // Started last, when nothing after it can throw: destroying a std::thread that is still
    // joinable ends the process.
    d->acceptThread = std::thread([impl = d.get()] { impl->acceptLoop(); });
}

// The order matters: with the accept thread joined first, no new connection can appear while the
// others are being woken. A handler that is still running is waited for, so it must return by
// itself.
LoopbackHttpServer::~LoopbackHttpServer()
{
    d->stopping = true;
    ::shutdown(d->listenFd, SHUT_RDWR);
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    ::close(d->listenFd);
    {
        // Wake every connection thread blocked in recv/send; each fd stays open (and so its number
        // cannot be reused) until its thread has been joined.
        std::lock_guard lock(d->connectionsMutex);
        for (auto& connection : d->connections)
            ::shutdown(connection.fd, SHUT_RDWR);
    }
    d->reapFinishedConnections(true);
}

quint16 LoopbackHttpServer::port() const
{
    return d->port;
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

// The path is put in as it stands; characters that need percent-encoding must already be encoded.
QString LoopbackHttpServer::url(const QString& path) const
{
    return baseUrl() + normalisedPath(path);
}

void LoopbackHttpServer::addFolder(const QString& urlPrefix, const QString& folder)
{
    QString prefix = normalisedPath(urlPrefix);
    // Without the slash, a folder at "/media" would also match "/media2/x".
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    std::lock_guard lock(d->mutex);
    // Made absolute now, so a later change of the working directory does not move it.
    d->folders.insert(prefix, QFileInfo(folder).absoluteFilePath());
}

void LoopbackHttpServer::addFile(const QString& urlPath, const QString& filePath)
{
    std::lock_guard lock(d->mutex);
    d->files.insert(normalisedPath(urlPath), QFileInfo(filePath).absoluteFilePath());
}

void LoopbackHttpServer::addPage(const QString& urlPath, const QByteArray& body, const QByteArray& contentType)
{
    std::lock_guard lock(d->mutex);
    d->pages.insert(normalisedPath(urlPath), Impl::Page{body, contentType});
}

void LoopbackHttpServer::addHandler(const QString& urlPath, Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->handlers.insert(normalisedPath(urlPath), std::move(handler));
}

// The first count requests get status, later ones the normal answer: with count 2 and status 503,
// the third request goes through. A second call for the same path replaces the rule and restarts
// its countdown.
void LoopbackHttpServer::failFirst(const QString& path, int count, int status)
{
    std::lock_guard lock(d->mutex);
    d->failRules.insert(normalisedPath(path), Impl::FailRule{count, status});
}

void LoopbackHttpServer::throttle(const QString& path, qint64 bytesPerSecond)
{
    std::lock_guard lock(d->mutex);
    // Removes only the rule stored under this very path; a folder rule above it applies again.
    if (bytesPerSecond <= 0)
        d->throttles.remove(normalisedPath(path));
    else
        d->throttles.insert(normalisedPath(path), bytesPerSecond);
}

void LoopbackHttpServer::requireCookie(const QString& path, const QByteArray& name, const QByteArray& value)
{
    std::lock_guard lock(d->mutex);
    d->cookieRules.insert(normalisedPath(path), Impl::CookieRule{name, value});
}

void LoopbackHttpServer::cutAfter(const QString& path, qint64 bytes, int times)
{
    std::lock_guard lock(d->mutex);
    // Clamped to 0 because a negative cutAfter means "never" in Pace. With 0 the head is sent but
    // no body byte.
    d->cutRules.insert(normalisedPath(path), Impl::CutRule{std::max<qint64>(0, bytes), times});
}

// Counts this exact path only, in its decoded form; a folder's requests are not added up. Failed,
// refused and HEAD requests count too.
int LoopbackHttpServer::requestCount(const QString& path) const
{
    std::lock_guard lock(d->mutex);
    return d->counts.value(normalisedPath(path));
}

int LoopbackHttpServer::totalRequestCount() const
{
    std::lock_guard lock(d->mutex);
    return d->total;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Adds up all responses for the path, including the short bodies of error answers but not the
// heads. These are bytes handed to the socket, which the client may not have read.
qint64 LoopbackHttpServer::bodyBytesSent(const QString& path) const
{
    std::lock_guard lock(d->mutex);
    return d->bytesSent.value(normalisedPath(path));
}

// Rules and their countdowns stay as they are. A body still being sent goes on adding to the fresh
// byte count.
void LoopbackHttpServer::resetCounters()
{
    std::lock_guard lock(d->mutex);
    d->counts.clear();
    d->bytesSent.clear();
    d->log.clear();
    d->total = 0;
}

QByteArray LoopbackHttpServer::contentTypeFor(const QString& fileName)
{
    static const QMap<QString, QByteArray> types = {
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("m4v"), "video/mp4"},
        {QStringLiteral("m4s"), "video/mp4"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("mov"), "video/quicktime"},
        {QStringLiteral("webm"), "video/webm"},
        {QStringLiteral("weba"), "audio/webm"},
        {QStringLiteral("mkv"), "video/x-matroska"},
        {QStringLiteral("mka"), "audio/x-matroska"},
        {QStringLiteral("avi"), "video/x-msvideo"},
        {QStringLiteral("flv"), "video/x-flv"},
        {QStringLiteral("ts"), "video/mp2t"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("opus"), "audio/ogg"},
        {QStringLiteral("flac"), "audio/flac"},
        {QStringLiteral("aac"), "audio/aac"},
        {QStringLiteral("mpd"), "application/dash+xml"},
        {QStringLiteral("m3u8"), "application/vnd.apple.mpegurl"},
        {QStringLiteral("vtt"), "text/vtt; charset=utf-8"},
        {QStringLiteral("srt"), "application/x-subrip"},
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("htm"), "text/html; charset=utf-8"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("css"), "text/css"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("gif"), "image/gif"},
    };
    // Only the last extension counts, in any case: "clip.MP4" gives video/mp4. An unknown or
    // missing one is served as plain bytes.
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

void LoopbackHttpServer::Impl::acceptLoop()
{
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        // Done on each turn, also when the poll timed out, so ended connections are closed even if
        // no new client comes.
        reapFinishedConnections(false);
        if (ready <= 0 || stopping)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Head and body go out in separate sends; without this the kernel could hold back a small
        // body until the head is acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(connectionsMutex);
        // The socket is not in the list yet, so nobody else would close it.
        if (stopping) {
            ::close(fd);
            break;
        }
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        auto finished = connection.finished;
        connection.thread = std::thread([this, fd, finished] {
            serveConnection(fd);
            *finished = true;
        });
    }
}

// Joins and closes the connections whose threads are done, or, with all, every one. In that case
// the sockets must have been shut down first, or the join could wait for an idle client.
void LoopbackHttpServer::Impl::reapFinishedConnections(bool all)
{
    std::list<Connection> done;
    {
        std::lock_guard lock(connectionsMutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if (all || *it->finished) {
                auto next = std::next(it);
                // splice moves the list node itself, so the entry is neither copied nor moved. The
                // joins below then run without the lock.
                done.splice(done.end(), connections, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : done) {
        if (connection.thread.joinable())
            connection.thread.join();
        ::close(connection.fd);
    }
}

// Serves one connection until the client leaves, a request cannot be parsed, the idle limit
// passes, a response asks for closing or the server stops. Returning does not close the socket:
// the client sees the end once acceptLoop has reaped the thread.
void LoopbackHttpServer::Impl::serveConnection(int fd)
{
    // Keeps whatever came after the current request, so requests sent back to back are served in
    // order.
    QByteArray buffer;
    auto lastActivity = Clock::now();
    while (!stopping) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > kMaxHeaderBytes)
                return;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                return;
            // An interrupted poll is treated like a timeout and simply tried again.
            if (ready <= 0) {
                if (Clock::now() - lastActivity > kIdleConnectionTimeout)
                    return;
                continue;
            }
            char chunk[16384];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            // 0 means the client closed its side; a negative result is an error, or the end of the
            // wait after a shutdown.
            if (got <= 0)
                return;
            buffer.append(chunk, got);
            lastActivity = Clock::now();
            continue;
        }

        const QByteArray head = buffer.left(headerEnd);
        buffer.remove(0, headerEnd + 4);
        // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Method, target and version are required; anything else ends the connection without an
        // answer.
        if (requestLine.size() != 3)
            return;
        Request request;
        request.method = requestLine[0];
        const QByteArray target = requestLine[1];
        const QByteArray version = requestLine[2];
        // The query is split off before decoding, so an encoded "%3F" stays part of the path.
        // "/a%20b?x=1" gives path "/a b" and query "x=1"; the query itself stays encoded.
        const qsizetype question = target.indexOf('?');
        const QByteArray rawPath = question >= 0 ? target.left(question) : target;
        request.query = question >= 0 ? target.mid(question + 1) : QByteArray();
        request.path = QUrl::fromPercentEncoding(rawPath);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Repeated headers are joined into one value. Cookies need "; " because
            // Request::cookie splits at ';'. Names are in lower case, so lookups must be too.
            if (request.headers.contains(name))
                request.headers[name] += (name == "cookie" ? "; " : ", ") + value;
            else
                request.headers.insert(name, value);
        }

        // A request body (none expected) is read and dropped so the next request parses cleanly.
        const qint64 contentLength = request.headers.value("content-length").toLongLong();
        while (buffer.size() < contentLength && !stopping) {
            char chunk[16384];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            buffer.append(chunk, got);
        }
        // Removes only the body; bytes after it belong to the next request. The minimum matters
        // when stopping ended the loop before the whole body arrived.
        buffer.remove(0, std::min<qint64>(contentLength, buffer.size()));

        const QByteArray connectionHeader = request.headers.value("connection").toLower();
        // HTTP/1.1 keeps the connection open unless told otherwise; older versions must ask for
        // it.
        const bool keepAlive =
            version == "HTTP/1.1" ? !connectionHeader.contains("close") : connectionHeader.contains("keep-alive");
        if (!handleRequest(fd, request, keepAlive) || !keepAlive)
            return;
        // A slow, throttled response can last longer than the idle limit, so the wait for the next
        // request starts after it.
        lastActivity = Clock::now();
    }
}

// Maps a decoded request path to a file path; an exact file goes before the folder with the
// longest prefix. An empty result means no match. Whether the file exists is found out later, by
// sendFile.
QString LoopbackHttpServer::Impl::resolveFile(const QString& path) const
{
    const auto file = files.constFind(path);
    if (file != files.constEnd())
        return file.value();
    QString bestPrefix;
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
        if (path.startsWith(it.key()) && it.key().size() > bestPrefix.size())
            bestPrefix = it.key();
    }
    if (bestPrefix.isEmpty())
        return {};
    const QString relative = path.mid(bestPrefix.size());
    // Empty segments are dropped: "a//b.mp4" becomes "a/b.mp4". The folder's own URL leaves no
    // segment and so gives no file. A ".." segment or a zero character, which would end the path
    // early in open, is refused.
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || relative.contains(QChar(0)))
        return {};
    return QDir(folders.value(bestPrefix)).filePath(parts.join(u'/'));
}

// Makes all decisions in one locked block, so parallel requests each take their own step of a
// countdown, and copies what it needs. Sending and handlers run after the lock is released,
// because a throttled body can take long and sendAll's counting takes the same mutex.
bool LoopbackHttpServer::Impl::handleRequest(int fd, const Request& request, bool keepAlive)
{
    const QString& path = request.path;
    std::optional<int> failStatus;
    bool cookieRefused = false;
    Pace pace;
    Handler handler;
    std::optional<Page> page;
    QString filePath;
    {
        std::lock_guard lock(mutex);
        ++total;
        ++counts[path];
        log.append(request);
        // A failure is counted down even if the cookie is missing as well, and its status is then
        // the one sent.
        if (FailRule* rule = findRule(failRules, path); rule && rule->remaining > 0) {
            --rule->remaining;
            failStatus = rule->status;
        }
        if (const CookieRule* rule = findRule(cookieRules, path); rule && request.cookie(rule->name) != rule->value)
            cookieRefused = true;
        if (const qint64* r = findRule(throttles, path))
            pace.rate = *r;
        // A request already failed or refused does not use up a cut, so cuts are left for requests
        // that get further.
        if (CutRule* rule = findRule(cutRules, path); rule && rule->remaining > 0 && !failStatus && !cookieRefused) {
            --rule->remaining;
            pace.cutAfter = rule->bytes;
        }
        // For one path, a handler goes before a page and a page before a file. Copies are used, so
        // replacing a registration does not disturb a request under way.
        if (auto it = handlers.constFind(path); it != handlers.constEnd())
            handler = it.value();
        else if (auto pageIt = pages.constFind(path); pageIt != pages.constEnd())
            page = pageIt.value();
        else
            filePath = resolveFile(path);
    }

    if (failStatus)
        return sendResponse(fd, request, *failStatus, "text/plain; charset=utf-8", reasonPhrase(*failStatus) + "\n", {},
                            keepAlive, Pace());
    if (cookieRefused)
        return sendResponse(fd, request, 403, "text/plain; charset=utf-8", "Sign in required\n", {}, keepAlive, Pace());
    if (request.method != "GET" && request.method != "HEAD")
        return sendResponse(fd, request, 405, "text/plain; charset=utf-8", "Method Not Allowed\n",
                            {{"Allow", "GET, HEAD"}}, keepAlive, Pace());
    if (handler) {
        // Runs on the connection's thread, possibly several at once, so a handler must guard its
        // own state. It may call back into the server, as no lock is held. HEAD requests arrive
        // here too; only their body is dropped.
        const Response response = handler(request);
        return sendResponse(fd, request, response.status, response.contentType, response.body, response.extraHeaders,
                            keepAlive, pace);
    }
    if (page)
        return sendResponse(fd, request, 200, page->contentType, page->body, {}, keepAlive, pace);
    if (!filePath.isEmpty())
        return sendFile(fd, request, filePath, keepAlive, pace);
    return sendResponse(fd, request, 404, "text/plain; charset=utf-8", "Not Found\n", {}, keepAlive, Pace());
}

// Sends all bytes or returns false, after which the connection must be closed because the client
// is owed data. A null pace sends at full speed; an empty countPath leaves the bytes uncounted, as
// for heads.
bool LoopbackHttpServer::Impl::sendAll(int fd, const char* data, qint64 length, const QString& countPath, Pace* pace)
{
    qint64 offset = 0;
    while (offset < length) {
        if (stopping)
            return false;
        qint64 piece = length - offset;
        if (pace && pace->cutAfter >= 0) {
            // With cutAfter 1000 and a 3000-byte body, at most 1000 bytes go out and the next
            // round stops. A body no longer than the limit leaves the loop first and counts as
            // complete.
            piece = std::min(piece, pace->cutAfter - pace->sent);
            if (piece <= 0)
                return false; // cut off here: the caller closes the connection
        }
        if (pace && pace->rate > 0)
            piece = std::min<qint64>(piece, std::max<qint64>(1, pace->rate / 20));
        // MSG_NOSIGNAL turns a client that has gone away into an error return; otherwise SIGPIPE
        // would by default end the whole test process. Fewer bytes than asked may be taken, so the
        // offset moves by what was sent.
        const ssize_t sent = ::send(fd, data + offset, static_cast<size_t>(piece), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += sent;
        if (!countPath.isEmpty())
            addSent(countPath, sent);
        if (!pace)
            continue;
        // Kept in the pace rather than in this call, so limit and rate span all the chunks
        // sendFile sends.
        pace->sent += sent;
        if (pace->rate > 0) {
            // Sleep until the bytes sent so far match the rate, in short steps so a stop is seen quickly.
            const auto due = pace->started + std::chrono::microseconds(pace->sent * 1000000 / pace->rate);
            while (!stopping && Clock::now() < due)
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
        }
    }
    return true;
}

// Sends a body held in memory, always whole: Range headers are only honoured for files. The pace
// is a copy, so each response starts with its own byte count.
bool LoopbackHttpServer::Impl::sendResponse(int fd, const Request& request, int status, const QByteArray& contentType,
                                            const QByteArray& body,
                                            const QList<std::pair<QByteArray, QByteArray>>& extra, bool keepAlive,
                                            Pace pace)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Date: " + httpDate(std::time(nullptr)) + "\r\n";
    head += "Server: VantleLoopback\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    // States the full size even for HEAD or a body that will be cut off; that is how a client can
    // tell the body is short.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : extra)
        head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    if (!sendAll(fd, head.constData(), head.size(), {}, nullptr))
        return false;
    if (request.method == "HEAD")
        return true;
    pace.started = Clock::now();
    return sendAll(fd, body.constData(), body.size(), request.path, &pace);
}

// Streams a file, whole or one range of it. "bytes=100-199" on 1000 bytes gives status 206,
// Content-Length 100 and "Content-Range: bytes 100-199/1000".
bool LoopbackHttpServer::Impl::sendFile(int fd, const Request& request, const QString& filePath, bool keepAlive,
                                        Pace pace)
{
    const int file = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A directory can be opened read-only, so the type is checked as well. fstat looks at the
    // opened file, so size and content belong together even if the path is replaced meanwhile.
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0)
            ::close(file);
        return sendResponse(fd, request, 404, "text/plain; charset=utf-8", "Not Found\n", {}, keepAlive, Pace());
    }
    // Closes the file on each return from here on; the branch above had to do it by hand.
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{file};

    const qint64 size = info.st_size;
    bool unsatisfiable = false;
    const QByteArray rangeHeader = request.headers.value("range");
    const std::optional<ByteRange> range =
        rangeHeader.isEmpty() ? std::nullopt : parseRange(rangeHeader, size, unsatisfiable);
    // Tells the client the real size, so it can see that its offset lies past the end, as when
    // resuming a file that is already complete.
    if (unsatisfiable)
        return sendResponse(fd, request, 416, "text/plain; charset=utf-8", "Range Not Satisfiable\n",
                            {{"Content-Range", "bytes */" + QByteArray::number(size)}}, keepAlive, Pace());

    const qint64 start = range ? range->start : 0;
    const qint64 end = range ? range->end : size - 1;
    const qint64 length = size == 0 ? 0 : end - start + 1;
    const int status = range ? 206 : 200;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Date: " + httpDate(std::time(nullptr)) + "\r\n";
    head += "Server: VantleLoopback\r\n";
    head += "Content-Type: " + LoopbackHttpServer::contentTypeFor(filePath) + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Accept-Ranges: bytes\r\n";
    head += "Last-Modified: " + httpDate(info.st_mtime) + "\r\n";
    if (range)
        head += "Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/' +
                QByteArray::number(size) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";

    if (!sendAll(fd, head.constData(), head.size(), {}, nullptr))
        return false;
    if (request.method == "HEAD")
        return true;

    pace.started = Clock::now();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 offset = start;
    // Fixed by the announced length, so a file that grows during the transfer does not send more
    // than Content-Length.
    qint64 remaining = length;
    while (remaining > 0) {
        const ssize_t got =
            ::pread(file, chunk.data(), static_cast<size_t>(std::min<qint64>(remaining, chunk.size())), offset);
        if (got <= 0)
            return false; // the file shrank under us: the client sees a short body and the connection closes
        if (!sendAll(fd, chunk.constData(), got, request.path, &pace))
            return false;
        offset += got;
        remaining -= got;
    }
    return true;
}

} // namespace vantle::test
