#include "ZephaltUI/Main/StartRefusal.h"

#include <QLabel>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "ZephaltUI/Main/Quitting.h"

namespace zephalt {

QMessageBox* makeStartRefusal(const std::string& problem) {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Zephalt"), QStringLiteral("Zephalt can't start"));
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(QString::fromStdString(problem));
  // The informative text has no format of its own: its label is found and set to plain text too.
  for (auto* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  box->addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  return box;
}

void refuseToStart(const std::string& problem, QuitSignals& quitSignals) {
  std::fprintf(stderr, "zephalt: %s\n", problem.c_str());
  const std::unique_ptr<QMessageBox> box(makeStartRefusal(problem));
  // The application's own loop never runs, so quitting it would not end the alert's.
  QObject::connect(&quitSignals, &QuitSignals::requested, box.get(), &QMessageBox::reject);
  box->exec();
}

}  // namespace zephalt
