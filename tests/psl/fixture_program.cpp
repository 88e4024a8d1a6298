// A real program to append records to: it only proves it still runs, with exit code 7.
int main() {
  return 7;
}
