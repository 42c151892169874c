// Whole-entry reads of a package for values handed to scripts: the entry's size, as the archive's
// directory gives it, is checked against the limit of the value it becomes before anything is
// read or inflated (a small deflated entry may stand for hundreds of megabytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CVeraRUD {
class CZipFile;
}

namespace kelo {

// Whether the named entry may become a value of at most max_bytes: false, with one log line naming
// who, for an entry of more. A missing entry, or no archive, fits.
bool EntryWithin(CVeraRUD::CZipFile* archive, const std::string& name, uint64_t max_bytes, const char* who);

// Reads the named entry into out. An entry of more than max_bytes is neither read nor inflated:
// false, with one log line naming who. A missing entry, or no archive, leaves out as it is and
// gives true.
bool ReadEntryWithin(CVeraRUD::CZipFile* archive, const std::string& name, uint64_t max_bytes, const char* who,
                     std::vector<unsigned char>& out);

// The same from the current item's archive.
bool ReadCurrentItemEntryWithin(const std::string& name, uint64_t max_bytes, const char* who,
                                std::vector<unsigned char>& out);

}  // namespace kelo
