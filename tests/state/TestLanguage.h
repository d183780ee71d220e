#pragma once

#include <QString>

namespace drovenkel::testing {

// The window language of the running LanguageScope, empty outside one. A state made meanwhile
// (StateFixture::make) starts with it as the user's stored choice.
inline QString& scopedWindowLanguage()
{
    static QString code;
    return code;
}

} // namespace drovenkel::testing
