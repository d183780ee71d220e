#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <compare>
#include <cstring>
#include <memory>

namespace drovenkel {

// A SHA-256 digest as its 32 bytes: an identifier that is a digest needs no text of 64 hex
// digits per value. Orders as its lower-case hexadecimal text does.
struct Sha256Digest {
    std::array<unsigned char, 32> bytes{};

    // The digest of the UTF-8 form of `text`.
    static Sha256Digest of(const QString& text);
    // Lower-case hexadecimal.
    QString toHex() const;

    friend bool operator==(const Sha256Digest&, const Sha256Digest&) = default;
    friend auto operator<=>(const Sha256Digest&, const Sha256Digest&) = default;
};

// The digest's bytes are uniform already: eight of them make the hash.
inline size_t qHash(const Sha256Digest& digest, size_t seed = 0) noexcept
{
    size_t h = 0;
    std::memcpy(&h, digest.bytes.data(), sizeof h);
    return h ^ seed;
}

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
    Sha256Digest finishDigest();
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
