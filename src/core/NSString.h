#pragma once

#include <QString>

// The stored-password cipher: the text kept under "PPwd". AES-256 in ECB mode
// over the password's ASCII bytes, the last block filled with spaces, keyed
// with the "pwdkey" setting (zero-filled to 32 bytes), in Base64.
class NSString
{
public:
    NSString() = delete;

    // A password that is not pure ASCII gives an empty text.
    static QString encryption(const QString& password);
    // The password back, without white space at either end; empty for an
    // empty or unreadable text.
    static QString decryption(const QString& stored);
};
