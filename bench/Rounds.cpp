/*
 * Reduces the rounds of a benchmark to smallest, middle and largest, and prints two series side by
 * side. printRounds passes both series and their per-round ratios through spread, and its return
 * value depends on the medians alone.
 */
#include "bench/Rounds.h"

#include <algorithm>
#include <cstdio>

namespace bench {

double median(QList<double> values)
{
    return spread(std::move(values)).median;
}

Spread spread(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper middle: of four sorted values, the one at index 2.
    return {values.first(), values.at(values.size() / 2), values.last()};
}

bool printRounds(const QString& what, const QList<double>& project, const QList<double>& reference, double goal,
                 const QString& referenceName, Unit unit)
{
    const Spread ours = spread(project);
    const Spread theirs = spread(reference);
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(project.size(), reference.size()); ++i)
        ratios << (reference.at(i) > 0 ? project.at(i) / reference.at(i) : 0.0);
    const Spread each = spread(ratios);
    // The ratio of medians can differ from the median of ratios: 2, 3, 9 against 4, 1, 3 gives 3/3
    // = 1, while the rounds give 0.5, 3, 3.
    const double ratio = theirs.median > 0 ? ours.median / theirs.median : 0.0;
    std::printf("%s (%lld rounds, min/median/max)\n", qPrintable(what), qlonglong(project.size()));
    std::printf("    project %.2f/%.2f/%.2f %s   %s %.2f/%.2f/%.2f %s   ratio %.2f (rounds %.2f-%.2f)", ours.min * unit.scale,
                ours.median * unit.scale, ours.max * unit.scale, unit.name, qPrintable(referenceName),
                theirs.min * unit.scale, theirs.median * unit.scale, theirs.max * unit.scale, unit.name, ratio, each.min,
                each.max);
    const bool within = goal <= 0 || ratio <= goal;
    if (goal > 0) {
        // Single rounds over the goal are only reported; they do not change the result.
        const auto missed = std::count_if(ratios.cbegin(), ratios.cend(), [goal](double r) { return r > goal; });
        std::printf("   goal <= %.2f %s, missed in %lld of %lld rounds", goal, within ? "ok" : "MISSED", qlonglong(missed),
                    qlonglong(ratios.size()));
    }
    std::printf("\n");
    std::fflush(stdout);
    return within;
}

} // namespace bench
