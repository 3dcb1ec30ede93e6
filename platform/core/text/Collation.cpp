#include "platform/core/text/Collation.h"

#include "platform/core/Errors.h"

#include <unicode/ucol.h>

#include <QMutex>

#include <memory>

namespace {

QMutex textLocaleLock;

QLocale& textLocaleSetting()
{
    static QLocale setting(QLocale::Chinese, QLocale::China);
    return setting;
}

struct CloseCollator
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// A collator is not shared between threads: each keeps its own, for the
// locale it was last asked for.
UCollator* collatorFor(const QLocale& locale)
{
    thread_local std::unique_ptr<UCollator, CloseCollator> collator;
    thread_local QLocale collatorLocale = QLocale::c();
    // Locales compare without making their names: a sort asks once a text.
    if (!collator || collatorLocale != locale) {
        const QString wanted = locale.name();
        UErrorCode status = U_ZERO_ERROR;
        // "C" is no ICU locale: ICU falls back to its root order.
        std::unique_ptr<UCollator, CloseCollator> made(ucol_open(wanted.toLatin1().constData(), &status));
        if (U_FAILURE(status))
            throw EDatabaseError(QStringLiteral("文本排序规则无法建立 (%1): %2")
                                     .arg(wanted, QString::fromLatin1(u_errorName(status))));
        ucol_setStrength(made.get(), UCOL_SECONDARY);
        collator = std::move(made);
        collatorLocale = locale;
    }
    return collator.get();
}

} // namespace

QLocale Collation::textLocale()
{
    const QMutexLocker lock(&textLocaleLock);
    return textLocaleSetting();
}

void Collation::setTextLocale(const QLocale& locale)
{
    const QMutexLocker lock(&textLocaleLock);
    textLocaleSetting() = locale;
}

size_t Collation::appendSortKey(QStringView text, std::string& keys, const QLocale& locale)
{
    UCollator* collator = collatorFor(locale);
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const size_t start = keys.size();
    // A key is rarely longer than four bytes a character; when it is, ICU
    // says how long, and the second call fits.
    size_t room = size_t(length) * 4 + 16;
    keys.resize(start + room);
    auto* out = reinterpret_cast<uint8_t*>(keys.data() + start);
    auto needed = size_t(ucol_getSortKey(collator, source, length, out, int32_t(room)));
    if (needed > room) {
        room = needed;
        keys.resize(start + room);
        out = reinterpret_cast<uint8_t*>(keys.data() + start);
        needed = size_t(ucol_getSortKey(collator, source, length, out, int32_t(room)));
    }
    // The terminating zero byte is dropped: keys are compared by length too.
    const size_t keyLength = needed > 0 ? needed - 1 : 0;
    keys.resize(start + keyLength);
    return keyLength;
}
