// A program that only proves it still runs: exit code 7.
int main() {
  return 7;
}
