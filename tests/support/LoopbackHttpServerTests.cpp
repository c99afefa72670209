/*
 * Checks the loopback server over real sockets: ranges, HEAD, folder lookup, behaviour rules,
 * keep-alive, concurrency and shutdown. A raw client sends hand-written requests and gathers the
 * received bytes in one buffer, from which responses are cut one after the other, so a wrong body
 * length also upsets the next response on that connection. All tests but the shutdown one share a
 * fixture that writes files to a temporary folder and mounts them before the test body runs; the
 * shutdown test owns its server, because it has to destroy it midway.
 */
#include "LoopbackHttpServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using vantle::test::LoopbackHttpServer;

namespace {

// A minimal blocking HTTP client on a raw socket, so the tests see exactly what goes over the wire.
class Client {
public:
    // A failed connect is only remembered in m_connected. Requests sent after it end as a response
    // with status 0, so a test that wants a clear message checks connected() first.
    explicit Client(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // could end the whole test process. The result is dropped, so a failed send shows up as a
    // missing response.
    void send(const QByteArray& data) { ::send(m_fd, data.constData(), data.size(), MSG_NOSIGNAL); }

    // Reads until the predicate holds on the received bytes, the peer closes, or timeoutMs passes.
    bool readUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The predicate is tried before the socket is touched, so bytes left from an earlier read
        // can satisfy it without waiting, even after the peer has closed.
        while (!done(m_buffer)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Polling in slices of 50 ms brings the loop back to the deadline check, so a silent
            // peer cannot block the test in recv.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as closed. The last call of the predicate matters to waitForClose, whose condition
            // has just become true.
            if (got <= 0) {
                m_closed = true;
                return done(m_buffer);
            }
            m_buffer.append(chunk, got);
        }
        return true;
    }

    struct Response {
        int status = 0;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    // Reads one response; bodies are delimited by Content-Length (skipped for HEAD).
    Response readResponse(bool head = false)
    {
        Response response;
        if (!readUntil([](const QByteArray& b) { return b.contains("\r\n\r\n"); }))
            return response;
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // Splitting at '\n' leaves a '\r' on the lines, which trimmed() takes off the header
        // values. In "HTTP/1.1 206 ..." the second word gives 206; a malformed first line gives 0.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);
        response.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                response.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A HEAD answer announces the length of a body that does not follow, so waiting for it
        // would run into the timeout. A missing Content-Length converts to 0 too.
        const qint64 length = head ? 0 : response.headers.value("content-length").toLongLong();
        readUntil([length](const QByteArray& b) { return b.size() >= length; });
        // left() returns what is there when the connection ended early, e.g. 300 bytes of an
        // announced 1000. Bytes beyond this body stay in the buffer for the next call.
        response.body = m_buffer.left(length);
        m_buffer.remove(0, length);
        return response;
    }

    // extraHeaders must hold complete lines ending in \r\n, because the blank line that ends the
    // request follows them directly. The path goes out exactly as given, with ".." and escapes
    // untouched.
    Response get(const QByteArray& path, const QByteArray& extraHeaders = {}, const QByteArray& method = "GET")
    {
        send(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
        return readResponse(method == "HEAD");
    }

    // Waits for m_closed, not for data. Whatever arrives meanwhile is kept in the buffer, so
    // readResponse can still parse it afterwards.
    bool waitForClose(int timeoutMs = 30000)
    {
        readUntil([this](const QByteArray&) { return m_closed; }, timeoutMs);
        return m_closed;
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    QByteArray m_buffer;
};

// Makes a misplaced slice visible. As 7 and 26 share no factor, a run of 26 bytes holds each
// letter once, and i / 26 shifts the next run by one: index 0 gives 'a', 1 gives 'h', 26 gives
// (182 + 1) % 26 = 1, so 'b'. The pattern repeats after 676 bytes.
QByteArray patternBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return data;
}

class LoopbackHttpServerTest : public ::testing::Test {
protected:
    // secret.txt lies beside the mounted public folder, so a request reaches it only by climbing
    // out of the mount. The space in "a b.vtt" exercises percent-decoding. A failed ASSERT here
    // makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        content = patternBytes(1000);
        QFile file(folder.filePath(QStringLiteral("clip.mp4")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QFile secret(folder.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        QDir().mkpath(folder.filePath(QStringLiteral("public")));
        QFile inner(folder.filePath(QStringLiteral("public/a b.vtt")));
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
        inner.write("WEBVTT\n");
        inner.close();
        server.addFolder(QStringLiteral("/public/"), folder.filePath(QStringLiteral("public")));
        server.addFile(QStringLiteral("/media/clip.mp4"), folder.filePath(QStringLiteral("clip.mp4")));
    }

    QTemporaryDir folder;
    QByteArray content;
    // Declared after folder, so it is destroyed first: the server's threads are joined before the
    // files they may be reading are deleted.
    LoopbackHttpServer server;
};

TEST_F(LoopbackHttpServerTest, ServesWholeFilesAndByteRanges)
{
    struct Case {
        QByteArray range;
        int status;
        qint64 start;
        qint64 end; // inclusive; ignored for 416
    };
    const Case cases[] = {
        {{}, 200, 0, 999},
        {"bytes=0-9", 206, 0, 9},
        {"bytes=10-", 206, 10, 999},
        {"bytes=-5", 206, 995, 999},
        {"bytes=990-5000", 206, 990, 999}, // end past the file is clipped
        {"bytes=999-999", 206, 999, 999},
        {"bytes=-5000", 206, 0, 999},   // suffix longer than the file: the whole file
        {"bytes=1000-", 416, 0, 0},     // starts past the end
        {"bytes=0-1,5-6", 200, 0, 999}, // several ranges: the whole file
        {"items=0-1", 200, 0, 999},     // unknown unit: ignored
    };
    // All ten cases go over one kept-alive connection, so the server must leave it usable after
    // the 416 as well.
    Client client(server.port());
    ASSERT_TRUE(client.connected());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const auto response =
            client.get("/media/clip.mp4", c.range.isEmpty() ? QByteArray() : "Range: " + c.range + "\r\n");
        EXPECT_EQ(response.status, c.status);
        if (c.status == 416) {
            EXPECT_EQ(response.headers.value("content-range"), "bytes */1000");
            continue;
        }
        // Both bounds are inclusive, hence the + 1: "bytes=-5" of 1000 bytes covers 995 to 999,
        // and 999 - 995 + 1 = 5.
        EXPECT_EQ(response.body, content.mid(c.start, c.end - c.start + 1));
        EXPECT_EQ(response.headers.value("content-length").toLongLong(), c.end - c.start + 1);
        EXPECT_EQ(response.headers.value("accept-ranges"), "bytes");
        EXPECT_EQ(response.headers.value("content-type"), "video/mp4");
        EXPECT_FALSE(response.headers.value("last-modified").isEmpty());
        const QByteArray expectedRange =
            c.status == 206 ? "bytes " + QByteArray::number(c.start) + '-' + QByteArray::number(c.end) + "/1000"
                            : QByteArray();
        EXPECT_EQ(response.headers.value("content-range"), expectedRange);
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("/media/clip.mp4")), int(std::size(cases)));
}

TEST_F(LoopbackHttpServerTest, HeadAnswersHeadersOnlyAndTheConnectionStaysUsable)
{
    Client client(server.port());
    const auto head = client.get("/media/clip.mp4", {}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length"), "1000");
    EXPECT_TRUE(head.body.isEmpty());
    // Had the HEAD answer carried a body, this response would start with file bytes and fail to parse.
    const auto get = client.get("/media/clip.mp4", "Range: bytes=0-3\r\n");
    EXPECT_EQ(get.status, 206);
    EXPECT_EQ(get.body, content.left(4));
}

TEST_F(LoopbackHttpServerTest, FoldersDecodePathsAndNeverLeaveTheirRoot)
{
    Client client(server.port());
    const auto spaced = client.get("/public/a%20b.vtt");
    EXPECT_EQ(spaced.status, 200);
    EXPECT_EQ(spaced.body, "WEBVTT\n");
    EXPECT_EQ(spaced.headers.value("content-type"), "text/vtt; charset=utf-8");
    // The first two paths aim at secret.txt, once with plain dots and once percent-encoded, which
    // would slip past a check made before decoding. The mounted folder itself gives 404 too, not a
    // listing.
    for (const QByteArray& path : {QByteArray("/public/../secret.txt"), QByteArray("/public/%2e%2e/secret.txt"),
                                   QByteArray("/public/"), QByteArray("/public/missing.vtt"), QByteArray("/nothing")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(client.get(path).status, 404);
    }
}

TEST_F(LoopbackHttpServerTest, ContentTypesFollowTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.mp4", "video/mp4"},
        {"a.M4A", "audio/mp4"},
        {"a.webm", "video/webm"},
        {"a.mkv", "video/x-matroska"},
        {"a.mp3", "audio/mpeg"},
        {"a.wav", "audio/wav"},
        {"a.mpd", "application/dash+xml"},
        {"a.m3u8", "application/vnd.apple.mpegurl"},
        {"a.ts", "video/mp2t"},
        {"a.vtt", "text/vtt; charset=utf-8"},
        {"a.srt", "application/x-subrip"},
        {"a.html", "text/html; charset=utf-8"},
        {"a.jpg", "image/jpeg"},
        {"a.unknown", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(LoopbackHttpServer::contentTypeFor(QString::fromLatin1(name)), QByteArray(type)) << name;
}

TEST_F(LoopbackHttpServerTest, FailFirstRefusesThatManyRequestsThenServes)
{
    server.failFirst(QStringLiteral("/media/clip.mp4"), 2);
    server.failFirst(QStringLiteral("/public/"), 1, 503);
    Client client(server.port());
    EXPECT_EQ(client.get("/media/clip.mp4").status, 403);
    EXPECT_EQ(client.get("/media/clip.mp4").status, 403);
    const auto third = client.get("/media/clip.mp4");
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.body, content);
    EXPECT_EQ(client.get("/public/a%20b.vtt").status, 503); // a prefix rule
    EXPECT_EQ(client.get("/public/a%20b.vtt").status, 200);
    EXPECT_EQ(server.requestCount(QStringLiteral("/media/clip.mp4")), 3);
    // Counters use the decoded path, with a real space, though the request said %20. Refused
    // requests count as well: 3 for the clip plus 2 here make 5.
    EXPECT_EQ(server.requestCount(QStringLiteral("/public/a b.vtt")), 2);
    EXPECT_EQ(server.totalRequestCount(), 5);
}

TEST_F(LoopbackHttpServerTest, RequiredCookieGatesThePath)
{
    server.requireCookie(QStringLiteral("/media/clip.mp4"), "SID", "signed-in");
    Client client(server.port());
    EXPECT_EQ(client.get("/media/clip.mp4").status, 403);
    EXPECT_EQ(client.get("/media/clip.mp4", "Cookie: SID=wrong\r\n").status, 403);
    EXPECT_EQ(client.get("/media/clip.mp4", "Cookie: other=1\r\n").status, 403);
    EXPECT_EQ(client.get("/media/clip.mp4", "Cookie: other=1; SID=signed-in\r\n").status, 200);
    EXPECT_EQ(client.get("/public/a%20b.vtt").status, 200); // other paths are not affected
    const auto log = server.requests();
    // Fatal on purpose, because log[3] would be out of bounds on a shorter list. Refused requests
    // are logged too, so index 3 is the fourth request, the one with two cookies.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[3].cookie("SID"), "signed-in");
    EXPECT_EQ(log[3].cookie("other"), "1");
}

TEST_F(LoopbackHttpServerTest, PagesAndHandlersAnswerGeneratedContent)
{
    server.addPage(QStringLiteral("/watch"), "<html>page</html>");
    // Runs on a server thread, so the lambda captures nothing and works from the request alone.
    // Returning the raw query as the body shows the client what the server parsed.
    server.addHandler(QStringLiteral("/echo"), [](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Response response;
        response.status = 302;
        response.contentType = "text/plain";
        response.body = request.query;
        response.extraHeaders.append(std::pair<QByteArray, QByteArray>("Location", "/watch"));
        return response;
    });
    Client client(server.port());
    const auto page = client.get("/watch?v=abc");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<html>page</html>");
    EXPECT_EQ(page.headers.value("content-type"), "text/html; charset=utf-8");
    const auto echo = client.get("/echo?x=1&y=2");
    EXPECT_EQ(echo.status, 302);
    EXPECT_EQ(echo.body, "x=1&y=2");
    EXPECT_EQ(echo.headers.value("location"), "/watch");
    EXPECT_EQ(server.requestCount(QStringLiteral("/watch")), 1);
    EXPECT_EQ(server.requests().value(0).query, "v=abc");
}

TEST_F(LoopbackHttpServerTest, CutAfterDropsTheConnectionMidBodyOnce)
{
    server.cutAfter(QStringLiteral("/media/clip.mp4"), 300);
    Client first(server.port());
    first.send("GET /media/clip.mp4 HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waiting for the close first shows that the server ended the connection; the 300 body bytes
    // are by then in the client's buffer, ready for readResponse.
    EXPECT_TRUE(first.waitForClose());
    const auto cut = first.readResponse();
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.headers.value("content-length"), "1000"); // promised the whole file...
    EXPECT_EQ(cut.body, content.left(300));                 // ...and sent only the start
    Client second(server.port());
    EXPECT_EQ(second.get("/media/clip.mp4").body, content);
}

TEST_F(LoopbackHttpServerTest, ConnectionCloseAndHttp10CloseAfterTheResponse)
{
    Client keepAlive(server.port());
    EXPECT_EQ(keepAlive.get("/media/clip.mp4").headers.value("connection"), "keep-alive");
    EXPECT_EQ(keepAlive.get("/media/clip.mp4").status, 200);

    Client closing(server.port());
    const auto response = closing.get("/media/clip.mp4", "Connection: close\r\n");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.value("connection"), "close");
    EXPECT_TRUE(closing.waitForClose());

    Client old(server.port());
    // Written by hand because get() speaks HTTP/1.1. Here the server must close without being
    // asked to by a header.
    old.send("GET /media/clip.mp4 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.readResponse().body, content);
    EXPECT_TRUE(old.waitForClose());
}

TEST_F(LoopbackHttpServerTest, ServesManyConnectionsAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRequests = 15;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Client client(server.port());
            for (int i = 0; i < kRequests; ++i) {
                // The largest start is 7 * 31 + 14 * 17 = 455, so the 51-byte range lies within
                // the 1000 bytes. Varying it makes an answer mixed up between connections show as
                // wrong content.
                const int start = (t * 31 + i * 17) % 900;
                const auto response = client.get("/media/clip.mp4", "Range: bytes=" + QByteArray::number(start) + '-' +
                                                                        QByteArray::number(start + 50) + "\r\n");
                if (response.status == 206 && response.body == content.mid(start, 51))
                    ++good;
            }
        });
    }
    // The workers use server, content and good by reference, so they must end before this scope
    // does; joining also makes the tally final.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), kThreads * kRequests);
    EXPECT_EQ(server.totalRequestCount(), kThreads * kRequests);
}

TEST_F(LoopbackHttpServerTest, ThrottledTransferStopsWhenTheClientGoesAway)
{
    const QByteArray big = patternBytes(400000);
    server.addPage(QStringLiteral("/slow.bin"), big, "application/octet-stream");
    server.throttle(QStringLiteral("/slow.bin"), 40000); // ten seconds for the whole body
    {
        Client client(server.port());
        client.send("GET /slow.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        // The threshold includes the headers, since the buffer holds raw bytes. Passing 5000 means
        // the body is under way and far from complete.
        ASSERT_TRUE(client.readUntil([](const QByteArray& b) { return b.size() > 5000; }));
    } // the client hangs up early, as a cancelled download does
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const qint64 sentAfterHangUp = server.bodyBytesSent(QStringLiteral("/slow.bin"));
    EXPECT_LT(sentAfterHangUp, big.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Nothing more is sent once the peer is gone (a write or two may still land in the socket buffer).
    EXPECT_LT(server.bodyBytesSent(QStringLiteral("/slow.bin")), big.size() / 2);
}

TEST(LoopbackHttpServerShutdown, DestructorCutsOffSlowTransfersAndIdleConnections)
{
    // std::optional lets the test destroy the server while both clients still exist. It is built
    // in place because the class cannot be copied or moved.
    std::optional<LoopbackHttpServer> server(std::in_place);
    server->addPage(QStringLiteral("/slow.bin"), patternBytes(1000000), "application/octet-stream");
    server->throttle(QStringLiteral("/slow.bin"), 10000); // would take 100 s
    Client slow(server->port());
    slow.send("GET /slow.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(slow.readUntil([](const QByteArray& b) { return b.size() > 100; }));
    Client idle(server->port());
    EXPECT_EQ(idle.get("/missing").status, 404); // stays open (keep-alive) and idle

    // The limit of 30 s lies well below the 100 s the throttled body needs, so a destructor that
    // waited for the transfer would fail here.
    const auto started = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(slow.waitForClose());
    EXPECT_TRUE(idle.waitForClose());
}

} // namespace
