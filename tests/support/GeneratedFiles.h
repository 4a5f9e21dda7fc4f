#pragma once

#include <QString>

namespace test {

// The files ringserver makes on first request (the tones' audio, the
// pictures), shared by the servers that one build of it runs for the tests:
// a fresh server is lent those made before instead of making them again, and
// keeps for the next ones those it made and served whole. They depend only on
// the server program, so the store is that program's, beside it.
class GeneratedFiles
{
public:
    explicit GeneratedFiles(const QString& serverProgram);

    // Before the server starts on the data folder.
    void lend(const QString& dataDir) const;
    // Once it has ended: the files it served whole (a file still being made
    // when it ended is not), kept unless already there.
    void keep(const QString& dataDir) const;

private:
    QString m_store;
};

} // namespace test
