#pragma once

#include <QList>
#include <QString>

namespace bench {

// The smallest, middle and largest of a benchmark's rounds.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

// What the rounds measure: seconds printed as milliseconds, or bytes as MiB.
struct Unit
{
    const char* name;
    double scale;
};
inline constexpr Unit kMilliseconds{"ms", 1e3};
inline constexpr Unit kMebibytes{"MiB", 1.0 / (1024 * 1024)};

double median(QList<double> values);
Spread spread(QList<double> values);

// Prints the project's and the reference's rounds (min/median/max), the
// ratio of their medians and the spread of each round's own ratio (round i
// against round i of the reference, measured side by side); with a goal,
// whether the median ratio is within it and in how many rounds it was not.
// True when there is no goal or the median ratio is within it.
bool printRounds(const QString& what, const QList<double>& project, const QList<double>& reference, double goal = 0,
                 const QString& referenceName = QStringLiteral("curl"), Unit unit = kMilliseconds);

} // namespace bench
