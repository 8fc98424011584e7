import { Component, useEffect, type ReactNode } from "react";
import { useRouteError } from "react-router";
import { handleUIError, onRelaunchFailed, willRelaunchOnFailure } from "@/lib/error/handleUIError";

export const ERROR_PAGE_TEXT =
  "Application error: a client-side exception has occurred (see the browser console for more information).";

function ErrorPageContent() {
  return (
    <div lang="en" role="alert" className="flex h-full items-center justify-center p-8 text-center text-sm">
      {ERROR_PAGE_TEXT}
    </div>
  );
}

/** The last-resort page shown when the root layout itself fails. */
export function GlobalErrorPage({ error }: { error: unknown }) {
  useEffect(() => {
    console.error("[GlobalError] Caught error:", error);
    handleUIError("[GlobalError] Unhandled exception", error);
  }, [error]);
  return <ErrorPageContent />;
}

function ErrorFallback({ error, relaunching }: { error: unknown; relaunching: boolean }) {
  useEffect(() => {
    handleUIError("[ErrorFallback] Render error", error);
  }, [error]);
  // While a relaunch is pending the window stays empty; without one the user needs a page.
  return relaunching ? null : <ErrorPageContent />;
}

interface RouteErrorProps {
  error: unknown;
}

/** Reports the router's error once and shows what `ErrorHandler` shows. */
class RouteErrorFallback extends Component<RouteErrorProps, { relaunching: boolean }> {
  override state = { relaunching: willRelaunchOnFailure() };

  private stopListening?: () => void;

  override componentDidMount(): void {
    const relaunching = handleUIError("[RouteError] Render error", this.props.error, true);
    if (relaunching !== this.state.relaunching) this.setState({ relaunching });
    this.stopListening = onRelaunchFailed(() => this.setState({ relaunching: false }));
  }

  override componentWillUnmount(): void {
    this.stopListening?.();
  }

  override render(): ReactNode {
    return this.state.relaunching ? null : <ErrorPageContent />;
  }
}

/**
 * The router's error element. The router catches render failures of the root
 * layout itself (window bar, dialogs, toaster) before any boundary below it
 * sees them: they take the same road as a page's (log, relaunch guard, error page).
 */
export function RouteErrorPage() {
  return <RouteErrorFallback error={useRouteError()} />;
}

interface BoundaryProps {
  children?: ReactNode;
}

interface ErrorHandlerState {
  failed: boolean;
  error: unknown;
  relaunching: boolean;
}

/**
 * The error boundary around the application pages. A render failure is logged,
 * shown as a toast and, inside the desktop shell, ends in a relaunch 5 s later;
 * a second failure soon after a relaunch shows the error page instead.
 */
export class ErrorHandler extends Component<BoundaryProps, ErrorHandlerState> {
  override state: ErrorHandlerState = { failed: false, error: undefined, relaunching: false };

  static getDerivedStateFromError(error: unknown): Partial<ErrorHandlerState> {
    return { failed: true, error, relaunching: willRelaunchOnFailure() };
  }

  private stopListening?: () => void;

  override componentDidCatch(error: unknown): void {
    const relaunching = handleUIError("[ErrorHandler] Boundary caught", error, true);
    if (relaunching !== this.state.relaunching) this.setState({ relaunching });
    // A relaunch that fails must not leave the window empty.
    this.stopListening ??= onRelaunchFailed(() => this.setState({ relaunching: false }));
  }

  override componentWillUnmount(): void {
    this.stopListening?.();
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <ErrorFallback error={this.state.error} relaunching={this.state.relaunching} />;
  }
}

interface GlobalErrorBoundaryState {
  failed: boolean;
  error: unknown;
}

/** The outermost boundary: shows `GlobalErrorPage` when the root layout fails. */
export class GlobalErrorBoundary extends Component<BoundaryProps, GlobalErrorBoundaryState> {
  override state: GlobalErrorBoundaryState = { failed: false, error: undefined };

  static getDerivedStateFromError(error: unknown): GlobalErrorBoundaryState {
    return { failed: true, error };
  }

  override render(): ReactNode {
    return this.state.failed ? <GlobalErrorPage error={this.state.error} /> : this.props.children;
  }
}
