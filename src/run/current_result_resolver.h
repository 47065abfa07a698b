#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "net/identity.h"
#include "run/pacer_turns.h"
#include "run/request_pacer.h"
#include "run/row_sink.h"
#include "serp/current_page_reader.h"

namespace tavrinel::run {

// How redirect links are asked in today's profile: as the browser that read the result page.
struct LinkRequestStyle {
    std::string userAgent;  // UTF-8
    std::string referer;    // the result page the link stands on
    // The identity whose route the links take; null: the process's.
    const net::Identity* identity = nullptr;
};

// Turns one result of a page in today's layout (in the system's text, see InSystemText) into a
// row: Id, title, landing address, and that address's host with its port. A usable mu is the
// landing address as it stands, with no request; otherwise the redirect link is asked once,
// redirects off, as a browser would (certificates checked, a desktop Chrome's TLS handshake unless
// the User-Agent names a phone's or a tablet's): its Location, or when it answers
// with a page of its own, the address that page sends its visitor on to.
class CurrentResultResolver {
  public:
    CurrentResultResolver(RowSink& rows, LinkRequestStyle style)
        : rows_(rows), style_(std::move(style)) {}

    void setReferer(std::string referer) { style_.referer = std::move(referer); }
    void setIdentity(const net::Identity* identity, std::string userAgent) {
        style_.identity = identity;
        style_.userAgent = std::move(userAgent);
    }

    // Each redirect link request waits its turn with pacer first; once interrupt is set the
    // links of the page are still asked for, without waiting, so the page ends whole.
    void setPacer(RequestPacer* pacer, const std::atomic<bool>* interrupt) {
        pacer_ = pacer;
        interrupt_ = interrupt;
    }

    void resolve(const serp::CurrentResult& result);

    // The same for several results with up to `parallel` link requests in flight at once: every
    // row is appended with its Id first, in page order, and filled as its answer arrives (a
    // usable mu at once). Returns once every row is complete.
    void resolveAll(const std::vector<serp::CurrentResult>& results, int parallel,
                    PacerTurns& turns);

    // The value of the first header line named Location in any letter case (HTTP/2 writes
    // header names in lower case), blanks around it dropped. The lines are split at CR LF; a
    // CR, LF or NUL left inside the value becomes a blank. Empty when there is no such line.
    static text::Text locationIn(std::string_view responseHeaders);

  private:
    RowSink& rows_;
    LinkRequestStyle style_;
    RequestPacer* pacer_ = nullptr;
    const std::atomic<bool>* interrupt_ = nullptr;
};

}  // namespace tavrinel::run
