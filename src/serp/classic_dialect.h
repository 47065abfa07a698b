#pragma once

#include "serp/dialect.h"

namespace tavrinel::serp {

// The legacy way: pages read by fixed byte markers, an HTTP/1.0 fetch with the old browser's
// User-Agent, redirect links asked for their Location header alone. The page after the last is
// still asked, for the page counter's number alone.
class ClassicDialect final : public Dialect {
  public:
    Profile profile() const override { return Profile::kClassic; }
    net::PageRequestStyle pageStyle(const std::string& userAgent,
                                    const text::Text& referer) const override;
    bool visitsSiteRoot() const override { return false; }
    bool asksPageAfterLast() const override { return true; }
    bool namesEndCause() const override { return false; }
    bool isVerification(const net::FetchResult& fetched) const override;
    ReadPage read(std::string_view requestedUrl, const net::FetchResult& fetched) const override;
    std::int32_t pageNumberOf(std::string_view url) const override;
};

}  // namespace tavrinel::serp
