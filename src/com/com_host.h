// The host's own automation objects driven in this process (`--host com`): the terminal,
// structured-request and settings objects, created by class identifier and called late
// bound on one COM apartment thread, behind the same interfaces as every other host.
#pragma once
#include <memory>
#include <stdexcept>

#include "com/com_objects.h"
#include "host/host.h"

namespace kf::com {

// The objects' class is registered, but only for programs of the other bitness (a 32-bit
// in-process server and this 64-bit program): the 32-bit bridge can drive it.
struct OtherBitness : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Creates the three objects at once and keeps them for the run; a settings object that
// reports no folder leaves localSettingsFolder as the folder of dat32com.ini. Throws OtherBitness, or
// RuntimeError (err::kHostObject) naming the object and why it cannot be created. A failing
// call later raises RuntimeError (err::kAutomation) with the object's own error text.
std::unique_ptr<HostFactory> CreateComHost(const ComObjects& objects, const std::string& localSettingsFolder);

}  // namespace kf::com
