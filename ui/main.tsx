import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HomePlaceholder } from "./app/HomePlaceholder";
import "./styles.css";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <HomePlaceholder />
    </StrictMode>,
  );
}
