#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace drovenkel {

// Incremental SHA-256 through OpenSSL's EVP interface.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    // A copy continues from the same state: hashing a shared prefix once serves several
    // inputs that differ only after it.
    Sha256(const Sha256& other);
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, size_t length);
    void update(const QByteArray& data) { update(data.constData(), static_cast<size_t>(data.size())); }
    // The 32-byte digest; the hasher must not be updated afterwards.
    QByteArray finish();
    // Starts over with no input, keeping the context: far cheaper than a new hasher when
    // many short texts are hashed one after another.
    void reset();

    static QByteArray digest(const QByteArray& data);
    // Lower-case hexadecimal digest of the UTF-8 form of `text`.
    static QString hexDigest(const QString& text);

private:
    struct Context;
    std::unique_ptr<Context> m_ctx;
};

} // namespace drovenkel
