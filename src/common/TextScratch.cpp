/*
 * Creates the one shared buffer set during static initialization, with room for 64 units in each
 * buffer.
 */
#include "common/TextScratch.h"

#include "common/StringExtensions.h"

namespace stilts {

TextScratch TextScratch::instance_;

TextScratch::TextScratch()
    : hay(StringExtensions::Reserved16(64)),
      needle(StringExtensions::Reserved16(64)),
      key(StringExtensions::Reserved16(64)),
      other(StringExtensions::Reserved16(64)) {
  spliced.reserve(64);
}

}  // namespace stilts
