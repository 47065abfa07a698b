#include "collect/collection_run.h"

#include "collect/link_resolver.h"
#include "collect/results_page_parser.h"
#include "collect/run_notes.h"
#include "collect/site_origin.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "net/page_fetcher.h"
#include "text/charset_converter.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/url_encode.h"

namespace tavrinel::collect {
namespace {

// A fetched page as system text, cut at its first NUL byte; outcome tells how the fetch went.
text::Text FetchPageText(const text::Text& url, const net::FetchLimits& limits,
                         net::TransferOutcome& outcome) {
    net::FetchResult fetched = net::PageFetcher::fetchWithOutcome(url, limits);
    outcome = std::move(fetched.outcome);
    text::Text page = text::ConvertCharset(fetched.body);
    if (const auto nul = page.find('\0'); nul != text::Text::npos) {
        page.resize(nul);
    }
    return page;
}

}  // namespace

CollectionRun::CollectionRun(RunControls& controls, ResultsList& results,
                             CollectionSettings settings, RunActivity* activity)
    : controls_(&controls),
      results_(&results),
      settings_(std::move(settings)),
      activityToken_(activity != nullptr ? activity->enter() : RunActivity::Token()) {}

RunEnd CollectionRun::run() {
    const text::Text keyword = controls_->keywordText();
    const text::Text encodedKeyword = text::UrlEncode(keyword, true, true);
    const std::int32_t pageCount = TextToInt(controls_->pageCountText());
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    controls_->resetPageCounter();
    const RunEnd end = collect(encodedKeyword, pageCount);
    activityToken_.release();
    controls_->setStartButtonCaption(ui::StartCaption());
    controls_->showMessage(ui::RunStoppedMessage());
    return end;
}

RunEnd CollectionRun::collect(const text::Text& encodedKeyword, std::int32_t pageCount) {
    text::Text url = settings_.searchUrlTemplate;
    if (text::FindText(url, ui::KeywordPlaceholder()) == text::kNotFound) {
        return RunEnd::kNoPlaceholder;
    }
    url = text::ReplaceText(url, ui::KeywordPlaceholder(), encodedKeyword);
    text::Text page = FetchPageText(url, settings_.limits.page, lastPageOutcome_);

    LinkResolver resolver(*results_, settings_.limits.link, settings_.limits.linkTimeoutSeconds);
    text::TextList entries;
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = 1; i <= pageCount; ++i) {
        if (controls_->stopRequested()) {
            return RunEnd::kStopped;
        }
        ResultsPageParser::extractEntries(page, entries);
        if (entries.size() > settings_.limits.maxEntriesPerPage) {
            controls_->note(
                ui::EntriesSkippedNote(url, entries.size(), settings_.limits.maxEntriesPerPage));
            entries.resize(settings_.limits.maxEntriesPerPage);
        }
        if (i == 1) {
            controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                        ResultsPageParser::extractResultCount(page));
        }
        for (const text::Text& entry : entries) {
            resolver.resolve(entry);
        }
        const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
        if (next.linkCount == 0) {
            controls_->showMessage(ui::NoPagerLinkMessage());
            return RunEnd::kNoPagerLink;
        }
        url = settings_.searchSiteRoot + next.link;
        if (!KeepsSiteOrigin(settings_.searchSiteRoot, url)) {
            controls_->showMessage(ui::ForeignNextPageMessage(url), MessageIcon::kError);
            return RunEnd::kForeignNextPage;
        }
        page = FetchPageText(url, settings_.limits.page, lastPageOutcome_);
        controls_->raisePageFeedback(ResultsPageParser::pageNumberOf(url));
    }
    return RunEnd::kPageCountReached;
}

}  // namespace tavrinel::collect
