#pragma once

#include <QString>

#include <functional>

// A text of a message or report in, its translation out.
using TextLookup = std::function<QString(const QString&)>;

// The key's translation, or the key itself without a lookup.
inline QString LookedUp(const TextLookup& lookup, const char* key) {
    const QString text = QString::fromUtf8(key);
    return lookup ? lookup(text) : text;
}
