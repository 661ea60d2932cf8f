// The small documents served under "/docs/": a text, a PDF and a PNG picture, made when first
// asked for.
#pragma once

#include <string>
#include <vector>

namespace kavrin::dashboard {

struct SampleDocument {
    std::string name;  // file name below "/docs/"
    std::string contentType;
    std::string bytes;
};

// In this order: "checklist.txt", "manual.pdf", "drawing.png".
const std::vector<SampleDocument>& sampleDocuments();

}  // namespace kavrin::dashboard
