#pragma once
// The programs' command lines are parsed by QCommandLineParser, whose error texts are English.
// These turn them into the programs' language, from one table, and give the usage-error line
// every program prints: "nx410ctl program: brak FILE. Zobacz 'nx410ctl program --help'."

#include <QByteArray>
#include <QString>

namespace nx410 {

// "Unknown option 'x'." -> "nieznana opcja 'x'."; a text not in the table becomes a general one.
QString polishParserError(const QString& english);

// One line (ending in a new line): who speaks, what is wrong, and which help to read.
// `helpCommand` is the command whose --help explains it ("nx410ctl program").
QString usageErrorLine(const QString& who, const QString& what, const QString& helpCommand);

// Writes `text` (a --help or --version answer) to standard output and makes sure it got there:
// on a full disk or a closed pipe, `who` says so on standard error with the system's reason
// ("nx410-sim: standardowe wyjście: brak miejsca na dysku") and the result is 2, else 0.
int answerOnStandardOutput(const QString& who, const QByteArray& text);

} // namespace nx410
