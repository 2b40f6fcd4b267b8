#pragma once
// The profile the command-line tests dry-run: 20 degrees, a 10-minute ramp to 40 and a
// 10-minute soak, saving its data files into `dataFolder` at the end of the test.
#include <string>

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::test {

// `program` is the data folder of the settings (ends with "/"). The document, before it
// is saved to `file`, goes through `adjust` when one is given.
bool WriteRampProfile(const std::string& file, const std::string& program, const std::string& dataFolder,
                      void (*adjust)(chamber::CChamberDoc&) = nullptr);

}  // namespace kelvora::test
