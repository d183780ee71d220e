/*
 * Turns bytes or a file into a JSON value by checking size, then nesting, then parsing. The order
 * matters: the recursive parser may see only input whose depth is already bounded. readFile
 * applies the same byte cap while reading and hands the bytes to parse, so both ways in pass the
 * same checks.
 */
#include "platform/CappedJsonReader.h"

namespace drovenkel {

namespace {

CappedJsonReader::Result jsonFailure(CappedJsonReader::Error error)
{
    CappedJsonReader::Result r;
    r.error = error;
    return r;
}

} // namespace

bool CappedJsonReader::nestingWithin(const QByteArray& bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // An escaped quote does not end the string: in "a\"[" the bracket is still text.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With maxDepth 2, [[1]] passes and [[[1]]] stops at the third bracket.
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to reject.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

CappedJsonReader::Result CappedJsonReader::parse(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.size() > limits.maxBytes)
        return jsonFailure(Error::tooLarge);
    if (!nestingWithin(bytes, limits.maxDepth))
        return jsonFailure(Error::tooDeep);
    // The last argument turns exceptions off; malformed text then comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return jsonFailure(Error::malformed);
    Result r;
    r.value = std::move(value);
    return r;
}

CappedJsonReader::Result CappedJsonReader::readFile(const QString& path, const Limits& limits)
{
    const FileReadResult file = CappedFileReader::read(path, limits.maxBytes);
    if (!file.ok()) {
        Result r = jsonFailure(*file.error == FileReadError::tooLarge ? Error::tooLarge : Error::fileUnreadable);
        r.fileError = file.error;
        return r;
    }
    return parse(file.data, limits);
}

} // namespace drovenkel
