// The system's MIME database (shared-mime-info through QMimeDatabase) as a judge of documents
// that would run when opened: every type that is, or derives from, a program, a script, a
// library, a desktop entry, an installer, a shortcut or a Java launch file.
#pragma once

#include "core/files/executable_check.h"

namespace kavrin {

class MimeTypeJudge : public TypeJudge {
public:
    bool isExecutable(const std::string& name, const std::string& head) const override;
};

// The one judge of the program.
const MimeTypeJudge& systemMimeTypes();

}  // namespace kavrin
