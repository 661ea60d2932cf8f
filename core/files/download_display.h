// What a person sees of a download: a display that shows one download while it runs and lets
// the person cancel it.
#pragma once

#include <memory>
#include <string>

namespace kavrin {

// One download as it is shown. Used from the downloading thread; the display does its window
// work elsewhere.
class DownloadView {
public:
    virtual ~DownloadView() = default;  // the download has ended
    // So many bytes of `total` (-1: not announced) have arrived.
    virtual void progress(long long received, long long total) = 0;
    // True once the person has asked to cancel.
    virtual bool cancelled() const = 0;
};

class DownloadDisplay {
public:
    virtual ~DownloadDisplay() = default;
    // A download of the document `name` begins; it lasts as long as the view.
    virtual std::unique_ptr<DownloadView> begin(const std::string& name) = 0;
};

}  // namespace kavrin
