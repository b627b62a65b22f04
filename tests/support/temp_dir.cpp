/*
 * Creates a uniquely named folder with mkdtemp, which fills in the X characters in place, and
 * deletes it with its contents on destruction.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace wexlo::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wexlo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace wexlo::testing
