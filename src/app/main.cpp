#include "app/run_host.h"

int main() {
  quillet::run_host();
}
