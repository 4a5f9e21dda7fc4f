#pragma once

#include "server/CommandHandler.h"
#include "server/CommandQuery.h"

#include <QJsonObject>
#include <QPair>
#include <QString>

// What the desks of the command path share: the reply forms, numbers and
// paging read from a query, LIKE patterns and the addresses they hand out.
namespace desk {

constexpr int kMaxRecords = 500; // a page never holds more rows than this

QJsonObject ok(const QJsonObject& data = {}, const QString& msg = QStringLiteral("成功"));
QJsonObject failed(const QString& msg, int code = CommandHandler::kFailed);
QJsonObject notLoggedIn();
// The number in the text, or the fallback when it holds none.
qint64 toLong(const QString& text, qint64 fallback = 0);
// start/records of a paged list; records -1 (or none) means all, capped.
QPair<qint64, qint64> paging(const CommandQuery& q);
// A LIKE pattern finding the key anywhere, its wildcards taken literally
// (with ESCAPE '\').
QString likePattern(const QString& key);
// A path of this server made an address under base; addresses stay.
QString absolute(const QString& base, const QString& path);
// The name under uploads/ that a registration's file is kept by: the stored
// name itself, or the one in the whole address an earlier version kept; empty
// for anything else.
QString uploadName(const QString& kept);
// A registration's file as answered: its upload under base, wherever the
// server was when it was registered; any other address as it is.
QString uploadAddress(const QString& base, const QString& kept);

} // namespace desk
