#pragma once

#include <QString>

// How the host's connections to the server are protected, as its settings
// say. With the office's certificate authority (CaFile) the server must show
// a certificate that authority signed for the name connected to
// (sslmode=verify-full), and the password is proven only bound to that very
// encrypted channel (SCRAM with channel binding): a server that is not the
// office's gets neither the password nor anything to replay. Without one a
// connection may go in the clear, unless encryption is required; then it is
// encrypted and the password still proven bound to the channel, though the
// server's certificate is not checked.
struct PgTransport
{
    // The certificate of the authority that signed the server's; empty:
    // none configured.
    QString caFile;
    bool requireEncryption = false;

    // Whether every connection made with this is encrypted.
    bool encrypted() const { return !caFile.isEmpty() || requireEncryption; }
};
