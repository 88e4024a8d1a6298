// Draws a page the core made (and sanitized) into an element. The page is parsed as a
// document of its own, which runs nothing and fetches nothing; its body's colours, which
// the night frame sets, become the element's.
const parser = new DOMParser();

export function drawPage(element, html) {
  const doc = parser.parseFromString(html, 'text/html');
  const body = doc.body;
  element.style.backgroundColor = body.getAttribute('bgcolor') || '';
  element.style.color = body.getAttribute('text') || '';
  element.replaceChildren(...Array.from(body.childNodes, (node) => document.importNode(node, true)));
}

// The page's text as the browser shows it, lines as the reader sees them.
export function pageText(element) {
  return element.innerText;
}
