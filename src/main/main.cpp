#include "main/run_app.h"

int main() {
  zorvane::run_app();
  return 0;
}
