#pragma once

#include "serp/dialect.h"

namespace tavrinel::serp {

// Today's way: browser-like requests after one visit of the site root, pages read with an HTML
// tokenizer and a page in the legacy layout read as the legacy way reads it. A page is named
// (network, verification, no results, ...) before it is read for rows, and no page is asked that
// will not be read.
class CurrentDialect final : public Dialect {
  public:
    Profile profile() const override { return Profile::kCurrent; }
    net::PageRequestStyle pageStyle(const std::string& userAgent,
                                    const text::Text& referer) const override;
    bool visitsSiteRoot() const override { return true; }
    bool asksPageAfterLast() const override { return false; }
    bool namesEndCause() const override { return true; }
    bool isVerification(const net::FetchResult& fetched) const override;
    ReadPage read(std::string_view requestedUrl, const net::FetchResult& fetched) const override;
    std::int32_t pageNumberOf(std::string_view url) const override;
};

}  // namespace tavrinel::serp
