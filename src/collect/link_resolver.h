#pragma once

#include <atomic>
#include <string_view>

#include "collect/request_pacer.h"
#include "collect/results_list.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// Turns one result entry into one row of the results list: Id, title, the landing URL read from
// the "Location: " header of the entry's redirect link (requested once, redirects off), and the
// landing URL's domain. The landing page itself is never requested.
class LinkResolver {
  public:
    explicit LinkResolver(ResultsList& results) : results_(results) {}

    // Each redirect link request waits its turn with pacer first; once interrupt is set the
    // links of the page are still asked for, without waiting, so the page ends whole.
    void setPacer(RequestPacer* pacer, const std::atomic<bool>* interrupt) {
        pacer_ = pacer;
        interrupt_ = interrupt;
    }

    // Appends a row with the next Id, requests the entry's redirect link, fills the row's other
    // cells and tells the list the row is complete. Failures leave cells empty; nothing is
    // reported.
    void resolve(std::string_view entry);

    // The bytes between the entry's first two double quotes: its title, unescaped as written.
    static text::Text extractTitle(std::string_view entry);
    // The bytes after the first "url\":\"" up to the next double quote, used unchanged.
    static text::Text extractRedirectLink(std::string_view entry);
    // The value of the first "Location: " header, up to its CR LF.
    static text::Text extractLandingUrl(std::string_view responseHeaders);
    // The part between the first "//" and the next "/": "http://a.cn:81/x" gives "a.cn:81".
    static text::Text extractDomain(std::string_view landingUrl);

  private:
    ResultsList& results_;
    RequestPacer* pacer_ = nullptr;
    const std::atomic<bool>* interrupt_ = nullptr;
};

}  // namespace tavrinel::collect
