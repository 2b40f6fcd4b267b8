#pragma once
// One interactive instance per user: the first start listens on a local socket in the
// user's private runtime folder; a second start connects, checks that the listener runs
// as the same user, hands over its command line (1..3000 characters,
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

  // "kelvora-instance" in the user's private socket folder (PrivateSocketFolder); empty
  // when there is none, and then no start is handed over.
  static QString DefaultName();

  // A second start: true when an instance listens on `name` and took the text (cut to
  // 3000 characters); this process then ends.
  static bool HandOver(const QString& name, const QString& commandLine, int timeoutMs = 2000);

  // The first start: listens on `name` (a socket left behind by a crashed instance is
  // removed). Connections from other users are refused.
  bool Listen(const QString& name);

 signals:
  void raiseRequested();
  void commandLineReceived(const QString& text);

 private:
  void Accept();

  QLocalServer* server_;
};

}  // namespace kelvora::ui
