#pragma once
// One QApplication for the whole UI test program, created on first use.
class QApplication;

namespace kelvora::testing {

QApplication& TestApplication();

}  // namespace kelvora::testing
