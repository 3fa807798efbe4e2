#pragma once

// The wording and the look of the seven documents.

#include "corpus.h"
#include "layout.h"

#include <cstdint>

namespace inkveil::corpus {

// Lays the document out: its people, numbers and wording drawn from the seed.
TLayout LayOutDocument(TDocumentKind document, std::uint64_t seed);

} // namespace inkveil::corpus
