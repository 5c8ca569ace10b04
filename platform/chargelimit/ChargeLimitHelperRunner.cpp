/*
 * Sets a battery's charge limit by running an external helper as a separate process (by default
 * through pkexec) and reports the outcome to a callback. run() builds the command line and starts
 * the process without waiting; when it finishes, resultOf() turns the exit code and output into a
 * ChargeLimitResult. The helper reports the levels the driver accepted as "end=N" and "start=N"
 * lines; a level other than the one asked for gives a message even on success.
 */
#include "platform/chargelimit/ChargeLimitHelperRunner.h"

#include <QProcess>

namespace {

// Takes the first line of the form key=N whose N is an integer from 0 to 100: "end=80" gives 80,
// while "end=120" is skipped and the search goes on.
std::optional<qint64> levelAfter(const QByteArray& output, const QByteArray& key)
{
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(key + '='))
            continue;
        bool ok = false;
        const int value = line.mid(key.size() + 1).trimmed().toInt(&ok);
        if (ok && value >= 0 && value <= 100)
            return value;
    }
    return std::nullopt;
}

// The helper's reason (its one line on standard error), without its name.
QString reason(const QByteArray& error)
{
    // Keeps only the first line, drops the helper's name prefix and cuts the text to 200
    // characters.
    QString line = QString::fromUtf8(error).split(QLatin1Char('\n')).value(0).trimmed();
    line.remove(QStringLiteral("voltara-charge-limit: "));
    return line.left(200);
}

} // namespace

ChargeLimitHelperRunner::ChargeLimitHelperRunner(QStringList command, QObject* parent)
    : QObject(parent), m_command(std::move(command))
{
}

QStringList ChargeLimitHelperRunner::defaultCommand()
{
    // The helper's path comes from a compile-time definition.
    return {QStringLiteral("pkexec"), QStringLiteral(VOLTARA_CHARGE_LIMIT_HELPER)};
}

void ChargeLimitHelperRunner::run(const QString& battery, int end, std::optional<int> start, Completion done)
{
    // The command's first element is the program and the rest lead the arguments: {"pkexec",
    // helper} runs pkexec with helper --battery BAT0 --end 80.
    QStringList arguments = m_command.mid(1);
    arguments << QStringLiteral("--battery") << battery << QStringLiteral("--end") << QString::number(end);
    if (start)
        arguments << QStringLiteral("--start") << QString::number(*start);
    // Parented to the runner; each handler frees it with deleteLater() once it has reported.
    auto* process = new QProcess(this);
    process->setProgram(m_command.value(0));
    process->setArguments(arguments);
    connect(process, &QProcess::finished, this, [process, end, start, done](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        // A crashed helper is mapped to code 5, which ends in the default message.
        const int code = status == QProcess::NormalExit ? exitCode : 5;
        done(resultOf(code, process->readAllStandardOutput(), process->readAllStandardError(), end, start));
    });
    connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError error) {
        // Only a failure to start is reported here, because then finished never arrives; other
        // errors are followed by finished, which reports them.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done({false, std::nullopt, std::nullopt,
              QStringLiteral("The charge limit cannot be set: %1 could not be started.").arg(process->program())});
    });
    process->start();
}

ChargeLimitResult ChargeLimitHelperRunner::resultOf(int exitCode, const QByteArray& output, const QByteArray& error,
                                                    int askedEnd, std::optional<int> askedStart)
{
    ChargeLimitResult result;
    // The levels are parsed whatever the exit code.
    result.end = levelAfter(output, "end");
    result.start = levelAfter(output, "start");
    switch (exitCode) {
    case 0:
        result.ok = true;
        // Example: asked for 80 with output end=60 gives ok with a message that the driver chose
        // 60%; the start level is compared only when no end mismatch was found.
        if (result.end && *result.end != askedEnd)
            result.message = QStringLiteral("The driver set the limit to %1% instead of %2%.").arg(*result.end).arg(askedEnd);
        else if (askedStart && result.start && *result.start != *askedStart)
            result.message = QStringLiteral("The driver set the start level to %1% instead of %2%.")
                                 .arg(*result.start)
                                 .arg(*askedStart);
        return result;
    case 126:
        result.message = QStringLiteral("The charge limit was not changed: the authentication was dismissed.");
        return result;
    case 127:
        result.message = QStringLiteral("No permission to change the charge limit: the authentication failed or "
                                        "no authentication agent is running.");
        return result;
    case 3:
        result.message = QStringLiteral("This battery has no charge limit that can be set (%1).").arg(reason(error));
        return result;
    case 4:
        result.message = QStringLiteral("The driver refused the level (%1).").arg(reason(error));
        return result;
    case 2:
        result.message = QStringLiteral("The charge-limit helper refused the request (%1).").arg(reason(error));
        return result;
    default:
        result.message = QStringLiteral("The charge limit could not be set (%1).")
                             .arg(error.isEmpty() ? QStringLiteral("exit status %1").arg(exitCode) : reason(error));
        return result;
    }
}
