#pragma once
// Runs posted work on the user-interface thread through the Qt event loop: the
// drivers' poll-done notifications arrive here from their worker threads.
#include <QObject>

#include "platform/Dispatcher.h"

namespace kelvora::ui {

class QtDispatcher final : public platform::Dispatcher {
 public:
  // Must be created on the user-interface thread. Work still queued when it is
  // destroyed is dropped.
  QtDispatcher() = default;
  void Post(std::function<void()> work) override;

 private:
  QObject receiver_;
};

}  // namespace kelvora::ui
