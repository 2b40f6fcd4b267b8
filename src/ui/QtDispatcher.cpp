/*
 * Queues each posted function as an event for receiver_, so the function runs later on the thread
 * that owns receiver_.
 */
#include "ui/QtDispatcher.h"

#include <QMetaObject>

namespace kelvora::ui {

void QtDispatcher::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(&receiver_, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

}  // namespace kelvora::ui
