/*
 * Runs the hardware conformance suite against the simulation, with a factory that makes a new
 * SimulatedDriver on each call.
 */
#include "Conformance/AudioHardwareConformance.h"
#include "Conformance/SimulatedDriver.h"

namespace echomesh::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Simulated, AudioHardwareConformance,
                         ::testing::Values(HardwareDriverFactory{
                             "Simulated", [] { return std::make_unique<SimulatedDriver>(); }}),
                         driverName);

} // namespace
} // namespace echomesh::testing
