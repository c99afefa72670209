/*
 * Starts the test program again with a filter for one scenario and collects its output on a reader
 * thread. The two processes talk through files in a shared folder: the scenario writes one with
 * tell(), and the parent polls for it in waitForTold(). The folder reaches the copy through an
 * environment variable. The output can be read once the reader has finished.
 */
#include "ChildScenario.h"

#include "TestEnvironment.h"

#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace vantle::test {

namespace {

const QString folderVariable = QStringLiteral("VANTLE_SCENARIO_DIR");

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ChildScenario::ChildScenario(const QString& scenario, const QString& folder, const QStringList& environment)
    : m_folder(QDir(folder).absolutePath())
{
    QDir().mkpath(temporaryFolder());
    platform::ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=") + scenario};
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("TMPDIR"), temporaryFolder());
    variables.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/home"));
    variables.insert(folderVariable, m_folder);
    for (const QString& entry : environment) {
        // Split at the first equals sign, so "A=b=c" sets A to "b=c". Inserted last, these entries
        // can also replace the TMPDIR and HOME set above.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        variables.insert(entry.left(equals), entry.mid(equals + 1));
    }
    options.environment = variables.toStringList();
    options.mergeStderrIntoStdout = true;
    m_process = platform::ProcessHandle::create(std::move(options));
    m_process->start();
    m_reader = std::thread([this] {
        m_output = m_process->readAll().first;
        // Set after the output is stored. Other threads look at the output only once this flag is
        // true, so they need no lock.
        m_ended = true;
    });
}

ChildScenario::~ChildScenario()
{
    kill();
}

QList<QByteArray> ChildScenario::waitForTold(const QString& name, int timeoutMs)
{
    const QString path = m_folder + QLatin1Char('/') + name;
    waitUntil([&] { return m_ended || QFile::exists(path); }, timeoutMs);
    // Looked up again because the wait also ends when the process does, which may be with or
    // without the file.
    if (!QFile::exists(path))
        return {};
    return readText(path).split('\n');
}

void ChildScenario::kill()
{
    // Makes a second call harmless, such as the destructor's after a test has already killed the
    // copy.
    if (!m_reader.joinable())
        return;
    m_process->kill();
    m_process->waitForExit();
    m_reader.join();
}

QByteArray ChildScenario::output() const
{
    return m_ended ? m_output : QByteArray();
}

QString ChildScenario::folder()
{
    return qEnvironmentVariable("VANTLE_SCENARIO_DIR");
}

bool ChildScenario::tell(const QString& name, const QList<QByteArray>& lines)
{
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.join('\n')) < 0 || !file.flush())
        return false;
    file.close();
    // QFile::rename does not replace an existing file, so a name can be told only once per folder.
    return QFile::rename(path + QStringLiteral(".new"), path);
}

} // namespace vantle::test
