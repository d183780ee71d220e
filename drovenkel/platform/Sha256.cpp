/*
 * Feeds data piece by piece into an OpenSSL digest context and gives the result as 32 raw bytes or
 * as hexadecimal text. A hasher is ready once constructed, takes update calls and ends with one
 * finish or finishDigest; after that, reset makes it ready for new input. The one-shot helpers run
 * that sequence on a local hasher.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace drovenkel {

struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : m_ctx(std::make_unique<Context>())
{
    m_ctx->ctx = EVP_MD_CTX_new();
    if (!m_ctx->ctx || EVP_DigestInit_ex(m_ctx->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 initialisation failed");
}

Sha256::Sha256(const Sha256& other) : m_ctx(std::make_unique<Context>())
{
    m_ctx->ctx = EVP_MD_CTX_new();
    if (!m_ctx->ctx || EVP_MD_CTX_copy_ex(m_ctx->ctx, other.m_ctx->ctx) != 1) {
        // The destructor does not run for a constructor that throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(m_ctx->ctx);
        throw std::runtime_error("SHA-256 copy failed");
    }
}

// Leaves the source without a context: update, finish and reset must not be called on it any more.
Sha256::Sha256(Sha256&& other) noexcept = default;

Sha256::~Sha256()
{
    if (m_ctx) // not moved from
        EVP_MD_CTX_free(m_ctx->ctx);
}

void Sha256::update(const void* data, size_t length)
{
    EVP_DigestUpdate(m_ctx->ctx, data, length);
}

QByteArray Sha256::finish()
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    EVP_DigestFinal_ex(m_ctx->ctx, reinterpret_cast<unsigned char*>(out.data()), &len);
    return out;
}

Sha256Digest Sha256::finishDigest()
{
    Sha256Digest out;
    unsigned int len = 0;
    EVP_DigestFinal_ex(m_ctx->ctx, out.bytes.data(), &len);
    return out;
}

void Sha256::reset()
{
    // A null type keeps the SHA-256 chosen in the constructor and only restarts the state.
    if (EVP_DigestInit_ex(m_ctx->ctx, nullptr, nullptr) != 1)
        throw std::runtime_error("SHA-256 initialisation failed");
}

QByteArray Sha256::digest(const QByteArray& data)
{
    Sha256 h;
    h.update(data);
    return h.finish();
}

QString Sha256::hexDigest(const QString& text)
{
    return QString::fromLatin1(digest(text.toUtf8()).toHex());
}

Sha256Digest Sha256Digest::of(const QString& text)
{
    Sha256 h;
    h.update(text.toUtf8());
    return h.finishDigest();
}

QString Sha256Digest::toHex() const
{
    static const char hex[] = "0123456789abcdef";
    QString out(qsizetype(bytes.size() * 2), Qt::Uninitialized);
    QChar* d = out.data();
    // The high half comes first: 0x3c gives "3", then "c".
    for (const unsigned char byte : bytes) {
        *d++ = QLatin1Char(hex[byte >> 4]);
        *d++ = QLatin1Char(hex[byte & 0xF]);
    }
    return out;
}

} // namespace drovenkel
