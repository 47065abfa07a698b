/*
 * Maps each profile to one shared dialect object and turns a fetched body into the system text the
 * legacy markers read.
 */
#include "serp/dialect.h"

#include "serp/classic_dialect.h"
#include "serp/current_dialect.h"
#include "text/charset_converter.h"

namespace tavrinel::serp {

const Dialect& DialectOf(Profile profile) {
    static const ClassicDialect classic;
    static const CurrentDialect current;
    switch (profile) {
        case Profile::kClassic:
            return classic;
        case Profile::kCurrent:
            return current;
    }
    // Reached only for a value outside the enum's two cases, which then reads as today's layout.
    return current;
}

text::Text PageText(const text::ByteBuffer& body) {
    text::Text page = text::ConvertCharset(body);
    if (const auto nul = page.find('\0'); nul != text::Text::npos) {
        page.resize(nul);
    }
    return page;
}

}  // namespace tavrinel::serp
