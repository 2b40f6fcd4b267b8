#pragma once
// One interactive instance per user: the first start listens on a local socket named
// per user; a second start connects, hands over its command line (1..3000 characters,
// or nothing to only bring the running window forward) and ends.
#include <QObject>
#include <QString>

class QLocalServer;

namespace kelvora::ui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // "kelvora-" and the user's login name.
  static QString DefaultName();

  // A second start: true when an instance listens on `name` and took the text (cut to
  // 3000 characters); this process then ends.
  static bool HandOver(const QString& name, const QString& commandLine, int timeoutMs = 2000);

  // The first start: listens on `name` (a socket left behind by a crashed instance is
  // removed). Only this user may connect.
  bool Listen(const QString& name);

 signals:
  void raiseRequested();
  void commandLineReceived(const QString& text);

 private:
  void Accept();

  QLocalServer* server_;
};

}  // namespace kelvora::ui
