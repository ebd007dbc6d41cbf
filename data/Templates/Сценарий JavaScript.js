// —ценарий JavaScript

function main() {
  |
}

window.onload = main;
