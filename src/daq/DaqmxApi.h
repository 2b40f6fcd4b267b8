/*
 * Declares, with C linkage so the symbols keep their plain names, an opaque task handle, two
 * callback types and the library calls grouped by use: task life, channel creation and settings,
 * sample-clock timing, event registration, reading and writing, and error and version queries.
 * Every call returns a 32-bit status code. Results come back through pointer arguments, or through
 * caller buffers whose size is passed alongside.
 */
#pragma once
// The vendor library's C functions the back end calls, declared by us from what the
// calls need. Nothing links against them: the back end looks each one up by name in
// the library it loads, and the tests' stand-in library defines them.
#include <cstdint>

extern "C" {

// Filled in by DAQmxCreateTask and handed back unchanged to every other task call; nothing here
// looks inside it.
typedef void* DAQmxTask;
// Called every N samples once registered with DAQmxRegisterEveryNSamplesEvent; data is the pointer
// given at registration, so the callee can find the object it belongs to.
typedef std::int32_t (*DAQmxEveryNSamplesCallback)(DAQmxTask task, std::int32_t eventType, std::uint32_t samples,
                                                    void* data);
// Called when the task stops; status carries the code the task stopped with.
typedef std::int32_t (*DAQmxDoneCallback)(DAQmxTask task, std::int32_t status, void* data);

std::int32_t DAQmxCreateTask(const char* name, DAQmxTask* task);
std::int32_t DAQmxStartTask(DAQmxTask task);
std::int32_t DAQmxStopTask(DAQmxTask task);
std::int32_t DAQmxClearTask(DAQmxTask task);
std::int32_t DAQmxWaitUntilTaskDone(DAQmxTask task, double timeoutSeconds);
std::int32_t DAQmxIsTaskDone(DAQmxTask task, std::uint32_t* done);
std::int32_t DAQmxResetDevice(const char* device);
std::int32_t DAQmxGetSysDevNames(char* names, std::uint32_t size);

std::int32_t DAQmxCreateAIVoltageChan(DAQmxTask task, const char* channel, const char* nameToAssign,
                                      std::int32_t terminalConfig, double min, double max, std::int32_t units,
                                      const char* customScale);
std::int32_t DAQmxSetAICoupling(DAQmxTask task, const char* channel, std::int32_t value);
std::int32_t DAQmxSetAIExcitSrc(DAQmxTask task, const char* channel, std::int32_t value);
std::int32_t DAQmxSetAIExcitVoltageOrCurrent(DAQmxTask task, const char* channel, std::int32_t value);
std::int32_t DAQmxSetAIExcitVal(DAQmxTask task, const char* channel, double value);
std::int32_t DAQmxGetAICoupling(DAQmxTask task, const char* channel, std::int32_t* value);
std::int32_t DAQmxGetAIExcitSrc(DAQmxTask task, const char* channel, std::int32_t* value);

// cjcSource picks where the cold-junction reading comes from; cjcValue serves a constant source
// and cjcChannel a channel source.
std::int32_t DAQmxCreateAIThrmcplChan(DAQmxTask task, const char* channel, const char* nameToAssign, double min,
                                      double max, std::int32_t units, std::int32_t thermocoupleType,
                                      std::int32_t cjcSource, double cjcValue, const char* cjcChannel);
std::int32_t DAQmxSetAIAutoZeroMode(DAQmxTask task, const char* channel, std::int32_t value);
std::int32_t DAQmxSetAIADCTimingMode(DAQmxTask task, const char* channel, std::int32_t value);
std::int32_t DAQmxGetAIThrmcplCJCVal(DAQmxTask task, const char* channel, double* celsius);

std::int32_t DAQmxCreateAOVoltageChan(DAQmxTask task, const char* channel, const char* nameToAssign, double min,
                                      double max, std::int32_t units, const char* customScale);
std::int32_t DAQmxCreateDIChan(DAQmxTask task, const char* lines, const char* nameToAssign,
                               std::int32_t lineGrouping);

// With a continuous sampleMode, samplesPerChannel sizes the library's buffer instead of ending
// acquisition; VibrationBufferSamples computes that value for the vibration task.
std::int32_t DAQmxCfgSampClkTiming(DAQmxTask task, const char* source, double rate, std::int32_t activeEdge,
                                   std::int32_t sampleMode, std::uint64_t samplesPerChannel);
std::int32_t DAQmxGetSampClkRate(DAQmxTask task, double* rate);
std::int32_t DAQmxGetSampClkSrc(DAQmxTask task, char* source, std::uint32_t size);
std::int32_t DAQmxGetSampClkTimebaseDiv(DAQmxTask task, std::uint32_t* divisor);
std::int32_t DAQmxGetSampTimingType(DAQmxTask task, std::int32_t* type);

std::int32_t DAQmxRegisterEveryNSamplesEvent(DAQmxTask task, std::int32_t eventType, std::uint32_t samples,
                                             std::uint32_t options, DAQmxEveryNSamplesCallback callback,
                                             void* data);
std::int32_t DAQmxRegisterDoneEvent(DAQmxTask task, std::uint32_t options, DAQmxDoneCallback callback, void* data);

// arraySize counts the doubles data can hold; fillMode chooses a grouped-by-channel or interleaved
// layout, and read returns how many samples per channel were actually read.
std::int32_t DAQmxReadAnalogF64(DAQmxTask task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                std::uint32_t fillMode, double* data, std::uint32_t arraySize, std::int32_t* read,
                                std::uint32_t* reserved);
std::int32_t DAQmxReadDigitalU32(DAQmxTask task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                 std::uint32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                                 std::int32_t* read, std::uint32_t* reserved);
// written returns the samples per channel that were written; with autoStart set, the write starts
// the task itself.
std::int32_t DAQmxWriteAnalogF64(DAQmxTask task, std::int32_t samplesPerChannel, std::uint32_t autoStart,
                                 double timeoutSeconds, std::uint32_t dataLayout, const double* data,
                                 std::int32_t* written, std::uint32_t* reserved);

// Text of the most recent error, with more detail than DAQmxGetErrorString gives for a bare code.
std::int32_t DAQmxGetExtendedErrorInfo(char* text, std::uint32_t size);
std::int32_t DAQmxGetErrorString(std::int32_t code, char* text, std::uint32_t size);
std::int32_t DAQmxGetSysNIDAQMajorVersion(std::uint32_t* version);
std::int32_t DAQmxGetSysNIDAQMinorVersion(std::uint32_t* version);
std::int32_t DAQmxGetSysNIDAQUpdateVersion(std::uint32_t* version);

}  // extern "C"
