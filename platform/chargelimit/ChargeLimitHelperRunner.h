#pragma once

#include "platform/chargelimit/ChargeLimitResult.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// Runs voltara-charge-limit through pkexec (polkit action com.orlent.voltara.set-charge-limit) and
// turns its exit status and output into a ChargeLimitResult. The process runs asynchronously; the
// completion comes on the main thread, and not at all when the runner is gone first.
class ChargeLimitHelperRunner : public QObject {
    Q_OBJECT
public:
    // `command` is the program and its first arguments; by default pkexec and the installed helper.
    explicit ChargeLimitHelperRunner(QStringList command = defaultCommand(), QObject* parent = nullptr);

    static QStringList defaultCommand();

    using Completion = std::function<void(const ChargeLimitResult&)>;
    void run(const QString& battery, int end, std::optional<int> start, Completion done);

    // The result of one run: the exit status (pkexec's 126 and 127 included), standard output and
    // error, and what was asked.
    static ChargeLimitResult resultOf(int exitCode, const QByteArray& output, const QByteArray& error, int askedEnd,
                                      std::optional<int> askedStart);

private:
    QStringList m_command;
};
